#include "key_text.h"
