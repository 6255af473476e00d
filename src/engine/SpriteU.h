#pragma once
// The scene engine: the scene object, its sprites and their frames, and the sprites' paths.

#include "Frame.h"
#include "Moving.h"
#include "Scene.h"
#include "Sprite.h"
