#include "tests/QueryTest.h"
