#pragma once
#include "app/files/staged_file.h"
#include "app/campaign/grid.h"
