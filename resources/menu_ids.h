#pragma once
// Tray menu resources and the item commands in them. The entries "Access Account",
// "Show Options" and "Exit" are the dialog's own and keep their numbers in resource.h.
// Plain numbers only: the resource compiler and the portable code both read this file.

#define IDR_TRAY_MENU 180        // every page that is not a media page
#define IDR_TRAY_MENU_MEDIA 184  // media pages

#define ID_TRAY_ITEM_COMMAND 183  // the single command of a store, investment or profile page
#define ID_TRAY_IN_COLLECTION 185
#define ID_TRAY_WISH_LIST_HIGH 186
#define ID_TRAY_WISH_LIST_LOW 187
#define ID_TRAY_REMOVE 188
#define ID_TRAY_STARTED 189
#define ID_TRAY_COMPLETED 190
#define ID_TRAY_UNAVAILABLE 191
#define ID_TRAY_CLEAR_PROGRESS 192

// Positions in the media menu's popup of the two entries that open submenus.
#define TRAY_MEDIA_ITEM_POSITION 3
#define TRAY_MEDIA_PROGRESS_POSITION 4
