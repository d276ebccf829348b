#pragma once
#include "app/campaign/grid.h"
#include "app/files/staged_file.h"
