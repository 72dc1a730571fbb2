#include "line_cipher.h"
