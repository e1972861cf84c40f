// The reasons a file operation's failure is told by: every system error
// number in Russian words, none in the C library's (English) ones.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/file_io.h"
#include "presenter/messages.h"

namespace flowarc {
namespace {

// Several numbers share one reason (EACCES and EPERM, EMFILE and ENFILE), and on Windows EBUSY
// reads differently; numbers with no reason of their own, here 0 and 4000, get a generic sentence
// that includes the code.
TEST(SystemError, EachErrnoReadsAsTheReasonTheUserIsGiven) {
    const struct {
        int error;
        const char* reason;
    } cases[] = {
        {ENOENT, "нет такого файла или папки"},
        {EACCES, "доступ запрещён"},
        {EPERM, "доступ запрещён"},
        {ENOSPC, "на диске нет места"},
        {EFBIG, "превышен допустимый размер файла"},
        {EROFS, "файловая система доступна только для чтения"},
        {EMFILE, "открыто слишком много файлов"},
        {ENFILE, "открыто слишком много файлов"},
        {ENOMEM, "недостаточно памяти"},
        {EIO, "ошибка ввода-вывода"},
        // What a FUSE folder gave, which read "системная ошибка 9 (Bad file descriptor)".
        {EBADF, "файловая система потеряла открытый файл"},
        {EEXIST, "файл уже существует"},
        {ENOTEMPTY, "папка не пуста"},
        {EXDEV, "файлы на разных файловых системах"},
        {ESPIPE, "это канал или сокет, а не файл"},
        {EPIPE, "канал закрыт с другой стороны"},
        {EAGAIN, "ресурс временно недоступен"},
        {ENOSYS, "операция не поддерживается системой"},
        {ENOTSUP, "операция не поддерживается файловой системой"},
        {EOPNOTSUPP, "операция не поддерживается файловой системой"},
        {EILSEQ, "имя содержит символы, недопустимые в этой файловой системе"},
        {ETIMEDOUT, "истекло время ожидания ответа"},
        {ENOTCONN, "нет связи с файловой системой"},
        {ECONNRESET, "связь с сервером прервана"},
        {ENETUNREACH, "сервер недоступен по сети"},
        {ECONNREFUSED, "сервер отказал в соединении"},
        {ECANCELED, "операция отменена"},
        {EOVERFLOW, "файл слишком велик для этой операции"},
        {EINTR, "работа программы прервана"},
#ifndef _WIN32
        {ESTALE, "файл изменён или удалён на сервере"},
        {EDQUOT, "превышена дисковая квота"},
        {ENOMEDIUM, "в устройстве нет носителя"},
        {EUCLEAN, "файловая система повреждена, нужна её проверка"},
        {EREMOTEIO, "ошибка ввода-вывода на удалённом устройстве"},
        {EHOSTDOWN, "сервер недоступен по сети"},
        {ENXIO, "это не обычный файл (канал, устройство или сокет)"},
        {EBUSY, "файл занят"},
#else
        {ENODEV, "устройство не готово или отключено"},
        {EBUSY, "файл открыт в другой программе"},
#endif
        {0, "неизвестная системная ошибка (код 0)"},
        {4000, "неизвестная системная ошибка (код 4000)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // The reason goes through SystemError and then ReasonText, the same path that the messages
        // shown to the user take.
        EXPECT_EQ(ReasonText(SystemError(c.error)), c.reason);
    }
}

// Whatever the number, the reason is in Russian: no Latin letter, as the C
// library's own text would bring.
TEST(SystemError, NoNumberIsToldInTheCLibrarysWords) {
    // The numbers 0 to 999 include many without a Russian reason of their own, so this covers the
    // fallback text as well as the table.
    for (int error = 0; error < 1000; ++error) {
        SCOPED_TRACE(error);
        const std::string reason = ReasonText(SystemError(error));
        // Cyrillic letters in UTF-8 are made of bytes at or above 0x80, which never fall in these
        // ranges whether char is signed or not, so only a Latin letter can trip the check.
        for (const char c : reason) {
            // ASSERT ends the whole test at the first Latin letter found, and the trace shows
            // which number produced it.
            ASSERT_FALSE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << reason;
        }
    }
}

}  // namespace
}  // namespace flowarc
