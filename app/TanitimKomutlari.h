#pragma once
// Hooks the master-data commands of the main window's "Tanıtımlar" menu to their screens:
// each command creates its screen (the account cards also the search picker), shows it
// modally and destroys it. Errors reach the default error box.
class TfrmAnaForm;

void TanitimKomutlariniBagla(TfrmAnaForm &anaForm);
