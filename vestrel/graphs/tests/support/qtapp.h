// One QApplication for a GoogleTest program that creates widgets.
#pragma once

class QApplication;

namespace graphs_testing {
QApplication& app();
}
