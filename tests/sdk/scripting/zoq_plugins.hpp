// The plugin header of a program that requests "subscripts".
#include "zoq_scripting.hpp"
