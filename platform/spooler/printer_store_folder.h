// The folder store: one folder per printer below the store folder. See the .cpp for the files.
#pragma once

#include <string>
#include <vector>

#include "spooler_state.h"

namespace spooler {

// The printer's folder below `storeFolder` (host paths): the name in lower case with every
// byte outside [a-z0-9 _-] and a leading '.' written as %XX, so that any name maps to one
// folder and names differing only in case share it.
std::string PrinterFolderPath(const std::string& storeFolder, const std::u16string& name);

// Parsers of the three files; false for anything malformed, never a partial result.
bool ParsePrinterSettings(const std::string& text, Printer* printer);
bool ParsePrinterData(const std::vector<BYTE>& bytes, std::vector<PrinterValue>* values);
bool ParseDevmodeFile(const std::vector<BYTE>& bytes);

std::string FormatPrinterSettings(const Printer& printer);
std::vector<BYTE> FormatPrinterData(const std::vector<PrinterValue>& values);

// Reads a printer's folder (false when a file is missing or malformed) and writes one (each
// file replaced as a whole, so a failed write never leaves half a file).
bool LoadPrinterFolder(const std::string& folder, Printer* printer);
bool SavePrinterFolder(const Printer& printer);

// True when the printer's folder is there, whatever its files hold.
bool PrinterFolderExists(const std::string& folder);
bool RemovePrinterFolder(const std::string& folder);

}  // namespace spooler
