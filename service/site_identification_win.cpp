#include "service/site_identification.h"
#include "service/database.h"

CBrowser g_browser{g_database};
