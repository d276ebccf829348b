#pragma once
#include "vehicle/auv.h"
#include "observer/observer.h"
