#include "messages.h"

namespace flowarc {

std::string ArchiveOpenFailedText(const std::string& path, const std::string& reason) {
    return "Не удалось открыть архивный файл \"" + path + "\": " + reason;
}

std::string TableWriteFailedText(const std::string& path, const std::string& reason) {
    return "Не удалось записать текстовый файл \"" + path + "\": " + reason;
}

std::string TableIsArchiveText(const std::string& path) {
    return "Текстовый файл \"" + path + "\" совпадает с архивным файлом: архив не перезаписан";
}

}  // namespace flowarc
