#pragma once
// The INI documents of the settings and the game list. UTF-8 without byte-order mark; section
// and key names are matched without regard to case; every line the program does not change
// (unknown sections and keys, comments, blank lines, even undecodable bytes) is written back
// exactly where it was. Values are written as "key=value"; read back, blanks after "=" are
// skipped (for hand-written "key = value") but trailing blanks belong to the value, since a
// folder name may end in one. A key written to a missing section starts a new section at the
// end, after an empty line; a new key goes after the last key of its section. A file whose
// first line ends in CR LF gets CR LF on the lines the program writes too.
//
// The file is kept as read, with a small record per line and per section, so that memory stays
// a small multiple of the file's size; look-ups go through a hash of the section names, and
// writing a key neither moves other lines nor walks other sections.
//
// The document is read when it is constructed and written only by UpdateFile(), whole and
// atomically (a temporary file in the same folder, then a rename), so a failed write leaves the
// old file as it was.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <vector>

class TIniFile {
 public:
  // Files larger than this are read only up to it; such a document refuses to be written back,
  // so that the unread rest is never lost.
  static constexpr qint64 kMaxFileSize = 32 * 1024 * 1024;

  // Reads FileName; a missing or unreadable file gives an empty document.
  explicit TIniFile(const QString& FileName);

  QString FileName() const { return fileName_; }
  bool Truncated() const { return truncated_; }

  bool SectionExists(const QString& Section) const;
  bool ValueExists(const QString& Section, const QString& Ident) const;
  QStringList ReadSections() const;                       // in file order, first spelling
  // How many section headers the file has, repeated names included: a bound, read at no cost.
  qsizetype SectionHeaders() const { return qsizetype(sections_.size()); }
  QStringList ReadSection(const QString& Section) const;  // the keys of a section

  // Every key line of a section in file order, as (key, value): one look-up for a whole section.
  QList<QPair<QString, QString>> ReadSectionValues(const QString& Section) const;
  // Missing key: Default. An empty value is an empty text.
  QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
  // Missing key or a value that is not a decimal 32-bit number: Default.
  qint32 ReadInteger(const QString& Section, const QString& Ident, qint32 Default) const;
  // First character "1" is true, any other non-empty value false; missing or empty: Default.
  bool ReadBool(const QString& Section, const QString& Ident, bool Default) const;

  // Line breaks in a value become blanks: a value never starts a line of its own.
  void WriteString(const QString& Section, const QString& Ident, const QString& Value);
  void WriteInteger(const QString& Section, const QString& Ident, qint32 Value);
  void WriteBool(const QString& Section, const QString& Ident, bool Value);  // "1" / "0"
  // Drops every section of that name with its lines (up to the next section's header). A later
  // write to that name starts a new section at the end.
  void EraseSection(const QString& Section);

  // Writes the document to FileName, creating missing parent folders. Raises EFileError when the
  // file cannot be written (the old file stays as it was) or the document was Truncated().
  void UpdateFile();

 private:
  // A line's bytes in text_, without the line break. 32-bit offsets are plenty: the file is at
  // most kMaxFileSize and a document lives for one load or save.
  struct LineRef {
    quint32 start = 0;
    quint32 length = 0;
  };
  // One "[name]" header and the lines up to the next one.
  struct Section {
    quint32 header = 0;    // index in lines_
    quint32 end = 0;       // one past its last line
    quint32 anchor = 0;    // its last key line, else its header: added keys follow it
    qint32 added = -1;     // index in added_ of the keys written after the anchor, -1: none
    qint32 nextSame = -1;  // the next section whose name has the same hash
    bool erased = false;
  };
  struct Chain {
    qint32 first = -1;
    qint32 last = -1;
  };

  QByteArrayView Bytes(const LineRef& line) const;
  LineRef Append(const QByteArray& bytes);  // stores a line we write
  QString SectionName(const Section& section) const;
  bool IsSection(qsizetype index, const QString& name) const;
  qint32 FindSection(const QString& Section) const;  // the first of that name, -1 when missing
  template <typename Visit>
  void ForEachKeyLine(const QString& Section, Visit visit) const;  // in file order
  const LineRef* FindKey(const QString& Section, const QString& Ident) const;
  void AddSection(const QString& name, quint32 header, quint32 end);
  bool EndsInBlankLine() const;

  QString fileName_;
  QByteArray text_;  // the file as read, then the lines written since
  std::vector<LineRef> lines_;
  std::vector<Section> sections_;
  std::vector<std::vector<LineRef>> added_;
  QHash<size_t, Chain> byName_;  // hash of the case-folded name -> its sections in file order
  bool truncated_ = false;
  bool crlf_ = false;  // the file ends its lines with CR LF; lines we write do the same
};
