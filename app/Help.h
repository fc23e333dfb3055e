// The help: an HTML page beside the program, in the user's language when there is one.
#pragma once

// Opens "Lang/<Lang>.html" when it exists, else "Corvane.html", with the desktop's browser.
void ShowHelp();
