// Enciphering shapefile sets with a layer password.
//
// An enciphered set has its ".shp" and ".dbf" enciphered block by block
// (see Crypt) and padded to a multiple of 4096 bytes; its ".shx", ".stx",
// ".prj" and ".cpg" stay plain. Readers open it with the password.
#ifndef KORVEL_DATASOURCES_FILES_LAYERENCRYPTION_H
#define KORVEL_DATASOURCES_FILES_LAYERENCRYPTION_H

#include <string_view>

namespace korvel {

// Enciphers a file in place, 4096 bytes at a time; the file grows to a
// multiple of 4096 bytes (the padding is zeros before enciphering). Raises
// CGenericEx "Cannot initialize encryption engine." for a password that
// gives no key, "Data corrupted." when a block fails, and the file
// exceptions of opening, reading and writing.
void EncryptFileInPlace(std::u16string_view path, std::u16string_view password);

// Writes an enciphered copy of the shapefile set `inputPath` (the ".shp") as
// `outputPath`. An output file that would be one of the input set's files
// (the same path in any letter case, the same file by another path, or a
// companion landing on the input's) raises CGenericEx before anything is
// written, so the plain set is never lost. Every output file is written
// beside its target and the set is put in place only when all are written
// (kernel::FileSet), so readers never see half a file and a failure leaves
// an earlier set at the output exactly as it was. The ".shp" and ".dbf" are
// required; a failure to copy one raises CGenericEx naming the destination
// and the reason.
void EncryptLayerFiles(std::u16string_view inputPath, std::u16string_view outputPath, std::u16string_view password);

}  // namespace korvel

#endif
