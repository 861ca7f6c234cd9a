#pragma once
// The INI documents of the settings and the game list. UTF-8 without byte-order mark; section
// and key names are matched without regard to case; every line the program does not change
// (unknown sections and keys, comments, blank lines, even undecodable bytes) is written back
// exactly where it was. Values are trimmed of surrounding blanks when read and written as
// "key=value". A key written to a missing section starts a new section at the end, after an
// empty line; a new key goes after the last key of its section. A file whose first line ends in
// CR LF gets CR LF on the lines the program writes too.
//
// The document is read when it is constructed and written only by UpdateFile(), whole and
// atomically (a temporary file in the same folder, then a rename), so a failed write leaves the
// old file as it was.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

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
  QStringList ReadSection(const QString& Section) const;  // the keys of a section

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

  // Writes the document to FileName, creating missing parent folders. Raises EFileError when the
  // file cannot be written (the old file stays as it was) or the document was Truncated().
  void UpdateFile();

 private:
  struct Line {
    QByteArray raw;  // as read or as last written, without the line break
    int kind = 0;    // 0 other, 1 section header, 2 key=value
    QString name;    // section name or key
    QString value;   // for keys, trimmed
  };
  int FindSection(const QString& Section) const;                    // index of the header line or -1
  int FindKey(const QString& Section, const QString& Ident) const;  // index of the key line or -1

  void InsertLine(int at, const Line& line);

  QString fileName_;
  QList<Line> lines_;
  // Case-folded name -> its header lines; a name given twice is one section read in file order.
  QHash<QString, QList<int>> sections_;
  bool truncated_ = false;
  bool crlf_ = false;  // the file ends its lines with CR LF; lines we write do the same
};
