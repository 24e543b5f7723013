#include "sprite_layout.h"

#include <gtest/gtest.h>
