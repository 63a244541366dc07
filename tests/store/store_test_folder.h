// The store tests' private home folder (HOME and the XDG folders pointed
// into a temporary folder). Test thread only.
#pragma once
#include "tests/support/temp_home.h"

using store_test_folder = temp_home;
