#pragma once
// The Demo Browser's dialog and control ids, shared by its window and by the demo
// build's address reader, which reads the address box of the Demo Browser in front.
// No C++ here: the resource compiler reads this file too.

#define IDD_DEMO_BROWSER 100
#define IDC_DEMO_ADDRESS 1000
#define IDC_DEMO_PAGE 1001
#define IDC_DEMO_PAGES_GROUP 1002
// The links to the demo pages: IDC_DEMO_FIRST_LINK, IDC_DEMO_FIRST_LINK + 1, ...
#define IDC_DEMO_FIRST_LINK 1100
