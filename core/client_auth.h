// The two texts a CTP client authenticates with: kept scrambled in the program and made readable
// when the main frame is created, before any trading session can start.
#pragma once

constexpr int CLIENT_PRODUCT_INFO_SIZE = 9;
constexpr int CLIENT_APP_ID_SIZE = 15;

// NUL-terminated text once UnscrambleClientAuth has run, scrambled bytes before.
extern char (&g_szClientProductInfo)[CLIENT_PRODUCT_INFO_SIZE];
extern char (&g_szClientAppId)[CLIENT_APP_ID_SIZE];

// Unscrambles both texts in place; later calls leave them readable.
void UnscrambleClientAuth();
