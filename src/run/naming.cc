#include "run/naming.h"
