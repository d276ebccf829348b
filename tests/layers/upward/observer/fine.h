#pragma once
#include "observer/observer.h"
#include "vehicle/auv.h"
