#pragma once
// A reader of gettext PO catalogues. Qt's own translator reads only compiled .qm files; our
// catalogues ship as PO text so that translators edit them with any PO editor.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct PoEntry {
  bool hasContext = false;  // msgctxt "" is a context of its own, distinct from none
  QString context;
  QString msgid;
  bool plural = false;
  QString msgidPlural;
  QStringList msgstr;  // one text, or one per plural form (msgstr[0], msgstr[1]...)
  bool fuzzy = false;
};

struct PoCatalogue {
  QString header;          // the msgstr of the entry with an empty msgid and no context
  QList<PoEntry> entries;  // in file order, header and obsolete (#~) entries left out

  // A "Name: value" line of the header, e.g. HeaderField("Plural-Forms").
  QString HeaderField(const QString& name) const;
};

// Larger files are refused unread: a catalogue of both programs is a few hundred kilobytes.
inline constexpr qint64 kMaxCatalogueBytes = 16 * 1024 * 1024;

// A damaged catalogue (unterminated or unknown escapes, a msgid without msgstr, text outside any
// entry, bytes that are not text) gives nullopt and, when error is given, the reason with a line.
std::optional<PoCatalogue> ParsePo(const QByteArray& data, QString* error = nullptr);
std::optional<PoCatalogue> ReadPoFile(const QString& path, QString* error = nullptr);
