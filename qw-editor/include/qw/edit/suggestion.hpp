#pragma once
// The screenplay completions are declared with the rest of them.
#include "qw/edit/completions.hpp"
