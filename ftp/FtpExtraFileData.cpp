/*
 * Turns a parsed listing entry into a record that marks links and folders, uses 0 for an absent
 * size and picks an icon index from the name's extension alone.
 */
#include "ftp/FtpExtraFileData.h"

#include "common/Cp1252.h"
#include "ftp/NativeNames.h"

namespace kl {

// Folders get 0, names without a usable extension get 1, and known extensions get their table
// value. Only ASCII capitals are lowered, so 'Index.HTML' matches like 'index.html'.
int32_t FileIconIndex(const std::u16string& name, bool isDirectory) {
    if (isDirectory) return 0;
    static const struct {
        const char16_t* ext;
        int32_t icon;
    } kIcons[] = {
        {u"html", 2}, {u"htm", 2}, {u"xhtml", 2}, {u"css", 3},  {u"js", 4},   {u"png", 5},  {u"jpg", 5},
        {u"jpeg", 5}, {u"gif", 5}, {u"svg", 5},   {u"webp", 5}, {u"ico", 5},  {u"xml", 6},  {u"rdf", 6},
        {u"txt", 7},  {u"pdf", 8}, {u"zip", 9},   {u"gz", 9},   {u"rtf", 10}, {u"doc", 10},
    };
    const auto dot = name.rfind(u'.');
    // A dot at position 0 is not taken as an extension: '.htaccess' gets 1, while 'a.tar.gz' is
    // judged by 'gz', the part after the last dot.
    if (dot == std::u16string::npos || dot == 0) return 1;
    std::u16string ext = name.substr(dot + 1);
    for (auto& c : ext)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    for (const auto& i : kIcons)
        if (ext == i.ext) return i.icon;
    return 1;
}

std::unique_ptr<TExtraFileData> TExtraFileData::FromListEntry(const TFtpListEntry& entry) {
    auto d = std::make_unique<TExtraFileData>();
    d->IsLink = entry.ItemType == TFtpItemKind::ditSymbolicLink || entry.ItemType == TFtpItemKind::ditSymbolicLinkDir;
    d->Name = FromNativeName(entry.LocalFileName);
    d->IsDirectory = entry.ItemType == TFtpItemKind::ditDirectory || entry.ItemType == TFtpItemKind::ditSymbolicLinkDir;
    d->Size = entry.SizeAvail ? entry.Size : 0;
    d->UpdateIcon();
    return d;
}

// A folder takes the folder branch, which returns 0 whatever the name.
void TExtraFileData::UpdateIcon() { IconIndex = IsDirectory ? FileIconIndex(u".", true) : FileIconIndex(Name, false); }

}  // namespace kl
