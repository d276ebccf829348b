#pragma once
#include "estimation/basin_map.h"
#include "observer/motion_model.h"
