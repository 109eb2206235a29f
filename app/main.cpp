#include "app/client_app.h"

CClientApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
