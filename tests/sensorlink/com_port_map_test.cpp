// COM port numbers lead to devices: the defaults, and the map file in the program directory.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "sensorlink/com_port_map.h"

using vantorel::sensorlink::ComPortMap;

TEST(ComPortMap, DefaultsAndTheMapFile) {
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/ComPorts.cfg").toStdString();
    ComPortMap map;
    EXPECT_EQ(map.Load(path), 0);  // no file: the defaults stay
    EXPECT_EQ(map.DevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(map.DevicePath(3), "/dev/ttyS2");

    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "; adapters of line 2\r\n[ com ports ]\r\nCOM3 = \"/dev/ttyUSB0\"\r\n  com12 =  \"/dev/pts/7\"\r\n"
        "COM4 = \"\"\r\nCOM0 = \"/dev/null\"\r\n");
    f.close();
    EXPECT_EQ(map.Load(path), 2);
    EXPECT_EQ(map.DevicePath(3), "/dev/ttyUSB0");
    EXPECT_EQ(map.DevicePath(12), "/dev/pts/7");
    EXPECT_EQ(map.DevicePath(4), "/dev/ttyS3");  // an empty entry maps nothing
}
