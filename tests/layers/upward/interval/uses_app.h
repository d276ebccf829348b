#pragma once
#include "interval/interval.h"
#include "app/run_context.h"
