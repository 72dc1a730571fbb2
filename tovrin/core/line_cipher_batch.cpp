#include "line_cipher_batch.h"
