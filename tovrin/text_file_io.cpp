#include "text_file_io.h"
