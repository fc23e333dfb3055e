// The help: an HTML page beside the program, in the user's language when there is one.
#pragma once

// Opens "<language>.html" for the interface's language (English when no pack is loaded) when it
// exists, else "Corvane.html", with the desktop's browser: from Lang/ and the folder beside the
// program, else from the installed help.
void ShowHelp();
