#pragma once
// The scene engine: the scene object, its sprites and their frames, the sprites' paths, and
// the load sequence of a saver file.

#include "Frame.h"
#include "Moving.h"
#include "SaverLoading.h"
#include "Scene.h"
#include "Sprite.h"
