#pragma once
#include "interval/interval.h"
#include "app/run/run_context.h"
