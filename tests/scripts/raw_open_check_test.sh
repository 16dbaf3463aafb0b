#!/usr/bin/env bash
# scripts/check-raw-opens over a copy of the tree: the copy passes as it is; each way of opening
# a file planted in src/ui fails it, naming the file, the line and the kind; the opener's own
# calls and what only looks like an open pass; an open in src/os passes; a second open in a file
# the exceptions name fails, named, and so does a copy of a listed open; an exception whose open
# is gone fails, naming it.
set -uo pipefail
script=${1:?usage: raw_open_check_test.sh <path of scripts/check-raw-opens> <source tree>}
tree=${2:?usage: raw_open_check_test.sh <path of scripts/check-raw-opens> <source tree>}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree"
cp -r "$tree/src" "$work/tree/src"

fail() { echo "FAIL: $*"; exit 1; }

check() {  # runs the check over the copy; its exit code, its words in $work/out.txt
  bash "$script" "$work/tree" >"$work/out.txt" 2>&1
}

check || { cat "$work/out.txt"; fail "the tree as it is does not pass"; }

# The cases below read only the files the exceptions name and the ones they plant: the rest of
# the tree passed just now, and reading all of it again at each case took most of the test's
# time (minutes on a loaded machine).
rm -rf "$work/tree/src"
sed -n "/^allowed=\$(cat <<'ALLOWED'\$/,/^ALLOWED\$/p" "$script" | grep '^src/' | cut -f1 | sort -u |
  while read -r file; do
    mkdir -p "$(dirname "$work/tree/$file")"
    cp "$tree/$file" "$work/tree/$file"
  done
[ -f "$work/tree/src/db/database.cpp" ] && [ -f "$work/tree/src/core/log.cpp" ] ||
  fail "the exceptions' files were not found in $script"
check || { cat "$work/out.txt"; fail "the exceptions' files alone do not pass"; }

# A planted file: the lines given, one statement each, from line 4 on.
plant() {  # path in the tree, lines of code
  mkdir -p "$(dirname "$work/tree/$1")"
  {
    printf '#include "os/program_dir.h"\n\nvoid Planted(const std::string& path) {\n'
    printf '    %s\n' "$2"
    printf '}\n'
  } >"$work/tree/$1"
}

# The case of the finished task: a settings file read with QFile::open in the window's code.
plant src/ui/planted.cpp 'QFile file(QString::fromStdString(GetProgramDirectory() + "/Zentoba_settings.ini")); file.open(QIODevice::ReadOnly);'
check && { cat "$work/out.txt"; fail "a QFile::open of a folder file in src/ui passed"; }
grep -q '^src/ui/planted.cpp:4: QFile: QFile file(' "$work/out.txt" ||
  { cat "$work/out.txt"; fail "the planted QFile::open is not named with its file and line"; }

# Every way of opening, one a line, each named by its line and its kind, and nothing else named.
opens=$(cat <<'OPENS'
fopen|FILE* file = fopen((GetProgramDirectory() + "/info").c_str(), "rb");
fopen|std::FILE* file = std::freopen(path.c_str(), "r", stdin);
fstream|std::ifstream in(GetProgramDirectory() + "/QV.mdb-journal");
fstream|std::ofstream out(path, std::ios::binary);
QFile|auto file = std::make_unique<QFile>(QString::fromStdString(path));
QFile|QFile::copy(QString::fromStdString(path), "elsewhere");
QFile|QSaveFile file(QString::fromStdString(path));
open|const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
open|int fd = open(path.c_str(), O_RDONLY);
open|const int fd = ::openat(AT_FDCWD, "info", O_WRONLY);
open|const int fd = creat(path.c_str(), 0644);
mmap|void* bytes = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0);
picture by path|const QPixmap logo(QString::fromStdString(GetProgramDirectory() + "/res/zentoba_logo.bmp"));
picture by path|m_image = QPixmap(path);
picture by path|QImage image(m_fileName);
picture by path|setWindowIcon(QIcon(":/zentoba_icon.png"));
picture by path|QImageReader reader(QStringLiteral("res/back.png"));
load|picture.load(QString::fromStdString(path));
load|m_movie->setFileName(QString::fromStdString(path));
font by path|QFontDatabase::addApplicationFont(QString::fromStdString(path));
source|m_effect->setSource(QUrl(QString::fromStdString(path)));
source|const QUrl sound = QUrl::fromLocalFile(QString::fromStdString(path));
settings|QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
library|void* module = dlopen(path.c_str(), RTLD_NOW);
library|QLibrary module(QString::fromStdString(path));
style sheet url|setStyleSheet("QWidget { background-image: url(res/back.png); }");
database|SQLDriverConnectW(dbc, nullptr, W(path), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
database|sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
copy|std::filesystem::copy_file(path, path + ".bak");
picture by path|const QPixmap logo(Q(GetProgramDirectory() + "/res/zentoba_logo.bmp"));
picture by path|m_icon = QIcon(Q(m_iconPath));
picture by path|const QImage image = QImage(path.c_str(), "PNG");
icon file|QIcon icon; icon.addFile(Q(path), QSize(16, 16));
fstream|std::filebuf buffer; buffer.open(path, std::ios::in);
fstream|std::wifstream in(path);
QFile|QLockFile lock(Q(path + ".lock"));
database|QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE"); db.setDatabaseName(Q(path));
resource file|QResource::registerResource(Q(path));
open|const int fd = ::open (path.c_str(), O_RDONLY);
open|const long fd = syscall(SYS_openat, AT_FDCWD, path.c_str(), O_RDONLY);
load|picture . load (Q(path));
OPENS
)
plant src/ui/planted.cpp "$(cut -d'|' -f2- <<<"$opens")"
check && { cat "$work/out.txt"; fail "the planted opens passed"; }
n=4
while IFS='|' read -r kind code; do
  grep -qF "src/ui/planted.cpp:$n: $kind: $code" "$work/out.txt" ||
    { cat "$work/out.txt"; fail "line $n not named as $kind: $code"; }
  n=$((n + 1))
done <<<"$opens"
[ "$(grep -c '^src/' "$work/out.txt")" -eq "$(wc -l <<<"$opens")" ] ||
  { cat "$work/out.txt"; fail "more named than the planted lines, or one named twice"; }

# The opener's callers and what only looks like an open.
plant src/ui/planted.cpp "$(cat <<'NONE'
const FolderFile file = ReadFolderFile(path, kPictureFileBound, Links::Followed);
OpenedFolderFile opened = OpenFolderFile(path, kProfileFileBound); if (!opened.IsOpen()) return;
if (LookAtFolderFile(path + "-journal").kind == FolderFile::NotAFile) return;
const int state = m_state.load(); const bool over = m_over.load(std::memory_order_acquire);
setWindowIcon(QIcon(LoadResPicture("zentoba_icon.png")));
const QIcon icon(LoadPictureFile(path)); QPixmap face{ LoadResPicture(name) }; QIcon none{};
QPixmap picture(16, 16); QImage image(size, QImage::Format_ARGB32); QPixmap none = QPixmap();
QPixmap LoadLogo(const std::string& path);
#include <QLockFile>
picture.loadFromData(reinterpret_cast<const uchar*>(path.data()), 4);
QBuffer buffer; buffer.setData(bytes); buffer.open(QIODevice::ReadOnly); m_dialog.open();
decoder.setSourceDevice(&buffer);
if (QFileInfo(QString::fromStdString(path)).isFile() && QFile::exists("x")) return;
const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
QDesktopServices::openUrl(QUrl(QString::fromStdString("http://" + path)));
LogPrint('e', "[Planted] %s did not open (a FIFO)", path.c_str());  // earlier: fopen(path)
LogPrint('i', "QFile(%s) and QPixmap(%s) are not made here", path.c_str(), "x");
/* ::open(path) was here */ return;
/* and here,
   QFile file(path); */
NONE
)"
check || { cat "$work/out.txt"; fail "lines that open nothing by themselves failed"; }
rm -f "$work/tree/src/ui/planted.cpp"

# src/os is where files are opened.
plant src/os/planted.cpp 'const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);'
check || { cat "$work/out.txt"; fail "an open in src/os failed"; }
rm -f "$work/tree/src/os/planted.cpp"

# An exception names its place, not its file: another open of its kind in the same file fails,
# named, and so does a second open of the very code it names.
second() {  # file in the tree, line appended, what the check says of it
  cp "$tree/$1" "$work/tree/$1"
  printf '%s\n' "$2" >>"$work/tree/$1"
  local n
  n=$(wc -l <"$work/tree/$1")
  check && { cat "$work/out.txt"; fail "a second open in $1 passed"; }
  grep -qF "$1:$n: $3" "$work/out.txt" || { cat "$work/out.txt"; fail "$1:$n not named: $3"; }
  cp "$tree/$1" "$work/tree/$1"
}
second src/db/database.cpp 'void Planted() { sqlite3_open_v2("QV.mdb", &db, SQLITE_OPEN_READONLY, nullptr); }' \
  'database: void Planted() { sqlite3_open_v2('
second src/core/log.cpp 'void Planted(const char* path) { const int fd = ::open(path, O_RDONLY); }' \
  'open: void Planted(const char* path) { const int fd = ::open(path, O_RDONLY); }'
second src/core/log.cpp 'void Planted(const LogPath& where) { Fd folder{::open(where.home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)}; }' \
  'open: void Planted(const LogPath& where) { Fd folder{::open('
grep -q '^src/core/log.cpp: open: the exception "Fd folder{::open(where.home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};" names 2 places' \
  "$work/out.txt" || { cat "$work/out.txt"; fail "an exception naming two opens is not named"; }
check || { cat "$work/out.txt"; fail "the tree put back does not pass"; }

# An exception whose open is gone is named, so the list stays true.
sed -i 's/SQLDriverConnectW(/SQLConnectGone /' "$work/tree/src/db/database.cpp"
check && { cat "$work/out.txt"; fail "a listed exception without its open passed"; }
grep -q '^src/db/database.cpp: database: listed as an exception, but no such open is there any more' \
  "$work/out.txt" || { cat "$work/out.txt"; fail "the stale exception is not named"; }
echo "check-raw-opens: the tree passes, every planted open fails it, the rest passes"
