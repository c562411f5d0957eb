// The client helper is public: its interface lives in include/corvantile/Client.h.
#pragma once

#include "corvantile/Client.h"
