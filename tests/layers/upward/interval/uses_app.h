#pragma once
#include "app/run/run_context.h"
#include "interval/interval.h"
