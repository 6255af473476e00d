#pragma once
// The scene engine: the scene object with its tick and compositing, its sprites and their
// frames, the sprites' paths, the painted background, and the load sequence of a saver file.

#include "BackgroundFrame.h"
#include "Frame.h"
#include "Moving.h"
#include "SaverLoading.h"
#include "Scene.h"
#include "Sprite.h"
