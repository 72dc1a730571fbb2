#include "warning.h"
