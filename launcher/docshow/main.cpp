// docshow: the whole command line is the option.
#include "launcher/docshow/docshow.h"

#include <QApplication>
#include <string>

int main(int argc, char** argv) {
    QApplication app(argc, argv); // the message loop runs on Qt's
    std::string option;
    for (int i = 1; i < argc; ++i) {
        option += (i > 1 ? " " : "") + std::string(argv[i]);
    }
    return orvia::launcher::RunDocShow(option);
}
