#include <gtest/gtest.h>

#include <QCoreApplication>

// The engine posts its reports through the Qt event queue, so the tests need an application
// object. Each test points HOME and XDG_CONFIG_HOME at its own temporary folder.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
