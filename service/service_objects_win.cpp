#include "service/database.h"
#include "service/http_retrieval.h"
#include "service/service_base_url.h"
#include "service/service_connection.h"

ServiceConnection ProgramServiceConnection() { return ServiceConnection{&ServiceBaseUrl, &RetrieveDataUrl}; }

CDatabase g_database{ProgramServiceConnection()};
