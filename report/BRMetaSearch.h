#pragma once

// Text search in a stored page: does the page print a given text? Only the text records
// of the page are looked at, each one on its own (a text split across two records is not
// found). Without case sensitivity both sides are upper-cased by the Turkish rules.
// One search runs at a time in the process; a second caller waits for the first.

#include "platform/gdi/Metafile.h"

#include <QString>

bool FindTextInMetafile(const QString &Text, const platform::gdi::Metafile &Page, bool CaseSensitive);
