// tervin-cli's arguments without a device: the parser, the values it reads, the limits a reading
// is checked against, the port names resolved to devices, and the texts that list them all.
#include "mqtturl.h"
#include "checkfiles.h"
#include "options.h"
#include "ports.h"
#include "protocol/values.h"
#include "records.h"
#include "report/checkcsv.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(std::optional<Limits>)

class TestCliArguments : public QObject
{
    Q_OBJECT

private slots:
    void malformedArgumentsAreNamed_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        const QString p = "/dev/ttyUSB0";
        QTest::newRow("no command") << QStringList{} << "no command";
        QTest::newRow("unknown command") << QStringList{"probe", p} << "probe";
        QTest::newRow("unknown option") << QStringList{"scan", "--fast", p} << "--fast";
        QTest::newRow("option of another command") << QStringList{"read", "--addresses", "1-5", p}
                                                   << "option --addresses does not apply to read";
        QTest::newRow("missing value") << QStringList{"info", p, "--baud"} << "--baud";
        QTest::newRow("rate outside the six") << QStringList{"info", p, "--baud", "9601"} << "9601";
        QTest::newRow("empty rate")
            << QStringList{"info", p, "--baud="} << "--baud: '' is not one of the rates";
        QTest::newRow("address 0")
            << QStringList{"info", p, "--address=0"} << "--address: 0 is out of range (1 to 247)";
        QTest::newRow("address 248") << QStringList{"set-address", p, "248"}
                                     << "set-address: 248 is out of range (1 to 247)";
        QTest::newRow("new rate") << QStringList{"set-baud", p, "14400"} << "14400";
        QTest::newRow("no new address") << QStringList{"set-address", p} << "no new address";
        QTest::newRow("period 99") << QStringList{"read", p, "--period", "99"}
                                   << "--period: 99 is out of range (100 to 86400000 ms)";
        QTest::newRow("period 1e3")
            << QStringList{"read", p, "--period", "1e3"} << "--period: 1e3 is not a number";
        QTest::newRow("period empty")
            << QStringList{"read", p, "--period", ""} << "--period: '' is not a number";
        QTest::newRow("period huge") << QStringList{"read", p, "--period", "99999999999999"}
                                     << "--period: 99999999999999 is out of range (100 to "
                                        "86400000 ms)";
        QTest::newRow("count -1") << QStringList{"read", p, "--count", "-1"}
                                  << "--count: -1 is out of range (0 to 2147483647)";
        QTest::newRow("count 1.5")
            << QStringList{"read", p, "--count", "1.5"} << "--count: 1.5 is not a number";
        QTest::newRow("timeout 0") << QStringList{"scan", p, "--timeout", "0"}
                                   << "--timeout: 0 is out of range (1 to 60000 ms)";
        QTest::newRow("retries 11")
            << QStringList{"info", p, "--retries=11"} << "--retries: 11 is out of range (0 to 10)";
        QTest::newRow("block") << QStringList{"read", p, "--block", "x1000"} << "x1000";
        QTest::newRow("what") << QStringList{"read", p, "--what", "pressure"} << "pressure";
        QTest::newRow("format") << QStringList{"scan", p, "--format", "xml"} << "xml";
        QTest::newRow("no port") << QStringList{"scan"} << "no port";
        QTest::newRow("empty port") << QStringList{"info", ""} << "info: a port name is empty";
        QTest::newRow("empty port among several")
            << QStringList{"scan", p, ""} << "scan: a port name is empty";
        QTest::newRow("extra argument") << QStringList{"info", p, "/dev/ttyUSB1"} << "/dev/ttyUSB1";
        QTest::newRow("flag with value") << QStringList{"scan", p, "--verbose=yes"} << "--verbose";
        QTest::newRow("no-header with value")
            << QStringList{"scan", p, "--no-header=1"} << "option --no-header takes no value";
        QTest::newRow("addresses 0") << QStringList{"scan", p, "--addresses", "0"}
                                     << "--addresses: 0 is out of range (1 to 247)";
        QTest::newRow("addresses 248") << QStringList{"scan", p, "--addresses", "1-248"}
                                       << "--addresses: 248 is out of range (1 to 247)";
        QTest::newRow("addresses 5-3")
            << QStringList{"scan", p, "--addresses", "5-3"} << "--addresses: 5-3 runs backwards";
        QTest::newRow("addresses 1,,2") << QStringList{"scan", p, "--addresses", "1,,2"}
                                        << "--addresses: 1,,2 has an empty item";
        QTest::newRow("addresses x")
            << QStringList{"scan", p, "--addresses", "x"} << "--addresses: x is not a number";
        QTest::newRow("address twice") << QStringList{"read", p, "--address", "3,7,1-3"}
                                       << "--address: address 3 is given twice";
        QTest::newRow("a list for info") << QStringList{"info", p, "--address", "3,7"}
                                         << "option --address takes one address with info";
        QTest::newRow("scan at a rate") << QStringList{"scan", "--baud", "9600", p}
                                        << "option --baud applies to scan only with --addresses";
        QTest::newRow("commission without address")
            << QStringList{"commission", p, "--baud", "19200"}
            << "commission: no new address given (--address NEW)";
        QTest::newRow("limits backwards")
            << QStringList{"commission", p, "--address", "5", "--expect-temperature", "40:5"}
            << "--expect-temperature: 40:5 runs backwards";
        QTest::newRow("limits without colon")
            << QStringList{"commission", p, "--address", "5", "--expect-temperature", "40"}
            << "--expect-temperature: 40 is not LO:HI";
        QTest::newRow("limit not a number")
            << QStringList{"commission", p, "--address", "5", "--expect-humidity=5:x"}
            << "--expect-humidity: x is not a number";
        QTest::newRow("limit beyond the sensor")
            << QStringList{"commission", p, "--address", "5", "--expect-humidity=0:120"}
            << "--expect-humidity: 120 is out of range (0 to 100 %)";
        QTest::newRow("limits for read") << QStringList{"read", p, "--expect-temperature", "5:40"}
                                         << "option --expect-temperature does not apply to read";
        const QStringList read{"read", p, "--mqtt"};
        QTest::newRow("not MQTT") << read + QStringList{"http://broker"}
                                  << "--mqtt: http://broker is not an MQTT URL";
        QTest::newRow("no host") << read + QStringList{"mqtt://"} << "mqtt:// has no valid host";
        QTest::newRow("port 0") << read + QStringList{"mqtt://broker:0"}
                                << "--mqtt: port 0 is out of range (1 to 65535)";
        QTest::newRow("port 65536") << read + QStringList{"mqtts://broker:65536"}
                                    << "port 65536 is out of range (1 to 65535)";
        QTest::newRow("port empty")
            << read + QStringList{"mqtt://broker:"} << "port '' is not a number";
        QTest::newRow("port not a number")
            << read + QStringList{"mqtt://broker:x1883"} << "port x1883 is not a number";
        QTest::newRow("a password in the URL") << read + QStringList{"mqtt://rack1:s3cret@broker"}
                                               << "a user name or password does not go in the URL";
        QTest::newRow("a topic in the URL")
            << read + QStringList{"mqtt://broker/tervin"} << "has more than a host and a port";
        QTest::newRow("IPv6 without brackets")
            << read + QStringList{"mqtt://::1:1883"} << "has no valid host";
        const QStringList publishing{"read", p, "--mqtt", "mqtt://broker"};
        QTest::newRow("prefix with +") << publishing + QStringList{"--mqtt-prefix", "rack/+"}
                                       << "--mqtt-prefix: rack/+ holds a wildcard";
        QTest::newRow("prefix with #")
            << publishing + QStringList{"--mqtt-prefix=#"} << "# holds a wildcard";
        QTest::newRow("prefix with a leading /")
            << publishing + QStringList{"--mqtt-prefix", "/tervin"} << "/tervin starts with /";
        QTest::newRow("empty prefix")
            << publishing + QStringList{"--mqtt-prefix", ""} << "the prefix is empty";
        QTest::newRow("queue 0") << publishing + QStringList{"--mqtt-queue", "0"}
                                 << "--mqtt-queue: 0 is out of range (1 to 10000000)";
        QTest::newRow("empty user")
            << publishing + QStringList{"--mqtt-user="} << "--mqtt-user: the value is empty";
        QTest::newRow("a password file without a user")
            << publishing + QStringList{"--mqtt-password-file", "f"}
            << "option --mqtt-password-file needs --mqtt-user";
        QTest::newRow("CA file for mqtt://") << publishing + QStringList{"--mqtt-cafile", "ca.pem"}
                                             << "option --mqtt-cafile applies to mqtts:// only";
        QTest::newRow("a broker option without --mqtt")
            << QStringList{"read", p, "--no-discovery"} << "option --no-discovery needs --mqtt";
        QTest::newRow("--mqtt for info") << QStringList{"info", p, "--mqtt", "mqtt://broker"}
                                         << "option --mqtt does not apply to info";
        QTest::newRow("--quiet for scan")
            << QStringList{"scan", p, "--quiet"} << "option --quiet does not apply to scan";
        // check: every setting read by the rule the window's fields follow.
        const QStringList check{"check", p, "--addresses", "1-8"};
        const QStringList typed{"--reference-temperature", "23.5:0.1"};
        QTest::newRow("check, no addresses") << QStringList{"check", p, "--reference", "9"}
                                             << "check: no addresses given (--addresses LIST)";
        QTest::newRow("check, no reference") << check << "check: no reference given";
        QTest::newRow("check, both references")
            << check + typed + QStringList{"--reference", "9"}
            << "check: --reference and typed reference values do not go together";
        QTest::newRow("check, only the reference")
            << QStringList{"check", p, "--addresses", "9", "--reference", "9"}
            << "check: no unit to check besides the reference";
        QTest::newRow("check, addresses malformed")
            << QStringList{"check", p, "--addresses", "1-8,", "--reference", "9"}
            << "--addresses: 1-8, has an empty item";
        QTest::newRow("check, reference 248") << check + QStringList{"--reference", "248"}
                                              << "--reference: 248 is out of range (1 to 247)";
        QTest::newRow("check, tolerance negative")
            << check + typed + QStringList{"--tolerance-temperature", "-0.2"}
            << "--tolerance-temperature: -0.2 is negative";
        QTest::newRow("check, tolerance not a number")
            << check + typed + QStringList{"--tolerance-humidity", "two"}
            << "--tolerance-humidity: two is not a number";
        QTest::newRow("check, tolerance 0") << check + typed + QStringList{"--tolerance-humidity=0"}
                                            << "--tolerance-humidity: 0 is not above 0";
        QTest::newRow("check, settle 59s") << check + typed + QStringList{"--settle", "59s"}
                                           << "--settle: 59s is shorter than 1 minute";
        QTest::newRow("check, settle 10")
            << check + typed + QStringList{"--settle", "10"} << "--settle: 10 is not a duration";
        QTest::newRow("check, settle beyond a week")
            << check + typed + QStringList{"--settle", "200h"}
            << "--settle: 200h is longer than 7 days";
        QTest::newRow("check, unstable before settled")
            << check + typed + QStringList{"--settle", "10m", "--unstable-after", "5m"}
            << "check: the unstable limit is shorter than the settle time";
        QTest::newRow("check, band negative")
            << check + typed + QStringList{"--band-temperature", "-1"}
            << "--band-temperature: -1 is negative";
        QTest::newRow("check, reference beyond the sensor")
            << check + QStringList{"--reference-humidity", "101"}
            << "--reference-humidity: 101 is out of range (0 to 100 %RH)";
        QTest::newRow("check, reference uncertainty malformed")
            << check + QStringList{"--reference-temperature", "23.5:0.1:2"}
            << "--reference-temperature: 23.5:0.1:2 is not a value with an optional uncertainty";
        QTest::newRow("check, uncertainty eats the tolerance")
            << check + QStringList{"--reference-temperature", "23.5:0.2"}
            << "check: the reference's uncertainty \u00B10.2 \u00B0C leaves nothing of the "
               "tolerance \u00B10.2 \u00B0C";
        QTest::newRow("check, a reading a minute")
            << check + typed + QStringList{"--period", "60000"}
            << "check: --period 60000 ms would leave too long between a unit's readings; at most "
               "15000 ms";
        QTest::newRow("check, an address") << check + typed + QStringList{"--address", "3"}
                                           << "option --address does not apply to check";
        QTest::newRow("check, two ports") << check + typed + QStringList{"/dev/ttyUSB1"}
                                          << "check: unexpected argument /dev/ttyUSB1";
        QTest::newRow("check, report name empty")
            << check + typed + QStringList{"--report="} << "--report: the file name is empty";
        QTest::newRow("settle for read") << QStringList{"read", p, "--settle", "10m"}
                                         << "option --settle does not apply to read";
    }
    void malformedArgumentsAreNamed()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        const ParsedCommandLine parsed = parseCommandLine(arguments);
        QCOMPARE(parsed.outcome, ParsedCommandLine::Usage);
        QVERIFY2(parsed.error.contains(named), qPrintable(parsed.error));
    }

    void wellFormedArgumentsAreRead()
    {
        const ParsedCommandLine read = parseCommandLine(
            {"--format", "json",      "read",       "/dev/ttyUSB0", "--block=x100", "--what",
             "dew",      "--count",   "0",          "--period",     "100",          "--baud",
             "1200",     "--address", "247",        "--timeout",    "60000",        "--log",
             "a.txt",    "--verbose", "--no-header"});
        QCOMPARE(read.outcome, ParsedCommandLine::Run);
        const CliOptions &o = read.options;
        QVERIFY(o.command == Command::Read && o.format == Format::Json && o.hundredths &&
                o.what == What::DewPoint && o.verbose && o.noHeader && o.addresses.isEmpty());
        QCOMPARE(QList<int>({o.count, o.periodMs, o.baudRate, o.address, o.timeoutMs, o.retries}),
                 QList<int>({0, 100, 1200, 247, 60000, 0}));
        QCOMPARE(o.ports, QStringList{"/dev/ttyUSB0"});
        QCOMPARE(o.logFile, "a.txt");
        const CliOptions set = parseCommandLine({"set-baud", "--", "-odd-name", "115200"}).options;
        QVERIFY(set.command == Command::SetBaud && set.newValue == 115200 &&
                set.ports == QStringList{"-odd-name"});
        QCOMPARE(parseCommandLine({"scan", "a", "b", "a"}).options.ports.size(), 3);
        QCOMPARE(parseCommandLine({"scan", "a", "-h"}).outcome, ParsedCommandLine::Help);
        QCOMPARE(parseCommandLine({"-V", "scan"}).outcome, ParsedCommandLine::Version);

        const CliOptions several = parseCommandLine({"read", "p", "--address", "3,7,12"}).options;
        QCOMPARE(several.addresses, QList<int>({3, 7, 12}));
        QCOMPARE(several.address, 0);
        const CliOptions line = parseCommandLine({"scan", "p", "--addresses=1,5,9-12", "--baud",
                                                  "9600", "--retries", "2"})
                                    .options;
        QCOMPARE(line.addresses, QList<int>({1, 5, 9, 10, 11, 12}));
        QCOMPARE(QList<int>({line.baudRate, line.retries}), QList<int>({9600, 2}));

        const ParsedCommandLine commission =
            parseCommandLine({"commission", "p", "--address", "12", "--baud=19200",
                              "--expect-temperature", "-5.5:40", "--expect-humidity", "20:80"});
        QCOMPARE(commission.outcome, ParsedCommandLine::Run);
        const CliOptions &c = commission.options;
        QCOMPARE(QList<int>({c.newAddress, c.newBaudRate, c.address, c.baudRate}),
                 QList<int>({12, 19200, 0, 0})); // the unit is found as scan finds it
        QVERIFY(c.expectTemperature && c.expectHumidity);
        QCOMPARE(QList<double>({c.expectTemperature->low, c.expectTemperature->high,
                                c.expectHumidity->low, c.expectHumidity->high}),
                 QList<double>({-5.5, 40, 20, 80}));
        QCOMPARE(parseCommandLine({"commission", "p", "--address", "3"}).options.newBaudRate, 0);

        const ParsedCommandLine check = parseCommandLine({"check",
                                                          "p",
                                                          "--addresses",
                                                          "1-8",
                                                          "--reference",
                                                          "12",
                                                          "--settle",
                                                          "1h30m",
                                                          "--unstable-after",
                                                          "5h",
                                                          "--tolerance-temperature",
                                                          "0.3",
                                                          "--band-humidity",
                                                          "0.8",
                                                          "--report",
                                                          "lot 42.pdf",
                                                          "--note",
                                                          "lot 42",
                                                          "--period",
                                                          "500",
                                                          "--baud",
                                                          "9600"});
        QCOMPARE(check.outcome, ParsedCommandLine::Run);
        const CliOptions &k = check.options;
        QCOMPARE(k.addresses, QList<int>({1, 2, 3, 4, 5, 6, 7, 8}));
        QCOMPARE(k.check.reference.address, 12);
        QCOMPARE(QList<qint64>({k.check.settleMs, k.check.unstableAfterMs}),
                 QList<qint64>({90 * 60000, 5 * 3600000}));
        QCOMPARE(k.check.temperatureTolerance, std::optional<double>(0.3));
        QCOMPARE(k.check.humidityTolerance, std::optional<double>()); // the family's
        QCOMPARE(QList<double>({k.check.temperatureBand, k.check.humidityBand}),
                 QList<double>({0.1, 0.8}));
        QCOMPARE(QStringList({k.reportFile, k.note}), QStringList({"lot 42.pdf", "lot 42"}));
        QCOMPARE(QList<int>({k.periodMs, k.baudRate}), QList<int>({500, 9600}));
        const CheckReference typed =
            parseCommandLine({"check", "p", "--addresses", "3",
                              "--reference-temperature=-20.5:0.05", "--reference-humidity", "33"})
                .options.check.reference;
        QVERIFY(!typed.isUnit() && typed.temperature == -20.5 && typed.humidity == 33.0);
        QCOMPARE(QList<double>({typed.temperatureUncertainty, typed.humidityUncertainty}),
                 QList<double>({0.05, 0}));
    }

    // The report's two files side by side, and the files a check needs looked at before anything
    // is sent: the first point read, the report's folder there and no device in its place.
    void checkFiles_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("firstPoint"); // its content, written to first.csv; "-": none
        QTest::addColumn<QString>("problem");
        const QString header = CheckCsv::header();
        const QString row = "2026-12-07T14:02:17+01:00,1,3,5e0000000003,Tervin-C,SHT2X/3X,1.2.3,"
                            "\u00B0C,pass,23.5,0.01,23.5,0,0.2,0,33.1,0.1,32.8,0.3,2,0.5"
                            ",5,,,0,600,,,,,,,,";
        QTest::newRow("no files") << ""
                                  << "-"
                                  << "";
        QTest::newRow("a report") << "check.pdf"
                                  << "-"
                                  << "";
        QTest::newRow("a first point") << "" << header + row << "";
        QTest::newRow("no such folder") << "gone/check.pdf"
                                        << "-"
                                        << "--report gone/check.pdf: no such folder";
        QTest::newRow("a device") << "/dev/null"
                                  << "-"
                                  << "--report /dev/null: not a regular file";
        QTest::newRow("a folder") << "."
                                  << "-"
                                  << "--report .: not a regular file";
        QTest::newRow("no unit in the first point")
            << "" << header << "--first-point first.csv: no unit in it";
        QTest::newRow("an empty first point") << ""
                                              << ""
                                              << "--first-point first.csv: not a check report";
        QTest::newRow("not a report") << ""
                                      << "a,b\n1,2\n"
                                      << "--first-point first.csv: not a check report";
        QTest::newRow("over the first point")
            << "first.pdf" << header + row << "--report first.pdf would replace the first point's";
    }
    void checkFiles()
    {
        QFETCH(QString, report);
        QFETCH(QString, firstPoint);
        QFETCH(QString, problem);
        QTemporaryDir folder;
        const QString before = QDir::currentPath();
        QDir::setCurrent(folder.path());
        CliOptions options;
        options.reportFile = report;
        if (firstPoint != "-") {
            QFile file("first.csv");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(firstPoint.toUtf8());
            options.firstPointFile = "first.csv";
        }
        const QString found = checkFilesProblem(options);
        QDir::setCurrent(before);
        QVERIFY2(problem.isEmpty() ? found.isEmpty() : found.startsWith(problem),
                 qPrintable(found));
        if (problem.isEmpty() && firstPoint != "-")
            QCOMPARE(options.firstPoint.size(), 1);
    }

    void mqttOptionsAreRead()
    {
        const ParsedCommandLine parsed = parseCommandLine(
            {"read", "p", "--count", "0", "--mqtt", "mqtts://broker.plant:8884", "--mqtt-prefix",
             "plant/rack 1", "--no-discovery", "--mqtt-queue", "10000000", "--mqtt-user", "rack1",
             "--mqtt-password-file", "/etc/tervin/pw", "--mqtt-cafile", "ca.pem", "--quiet"});
        QCOMPARE(parsed.outcome, ParsedCommandLine::Run);
        const CliOptions &o = parsed.options;
        QVERIFY(o.quiet && o.mqtt.url && !o.mqtt.discovery);
        QCOMPARE(o.mqtt.url->text(), "mqtts://broker.plant:8884");
        QCOMPARE(QStringList({o.mqtt.prefix, o.mqtt.user, o.mqtt.passwordFile, o.mqtt.caFile}),
                 QStringList({"plant/rack 1", "rack1", "/etc/tervin/pw", "ca.pem"}));
        QCOMPARE(o.mqtt.queueBound, 10000000);
        const CliOptions plain = parseCommandLine({"read", "p"}).options;
        QVERIFY(!plain.mqtt.url && !plain.quiet && plain.mqtt.discovery);
        QCOMPARE(plain.mqtt.prefix, "tervin");
        QCOMPARE(plain.mqtt.queueBound, 100000);
    }

    // The broker's address as libmosquitto takes it: the host without an IPv6 address's
    // brackets, the registered port of the scheme when none is given.
    void mqttUrls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("written");
        QTest::newRow("a name") << "mqtt://broker" << false << "broker" << 1883
                                << "mqtt://broker:1883";
        QTest::newRow("TLS") << "mqtts://broker.plant" << true << "broker.plant" << 8883
                             << "mqtts://broker.plant:8883";
        QTest::newRow("IPv4 and a port")
            << "mqtt://10.0.0.5:1884" << false << "10.0.0.5" << 1884 << "mqtt://10.0.0.5:1884";
        QTest::newRow("IPv6") << "mqtt://[::1]" << false << "::1" << 1883 << "mqtt://[::1]:1883";
        QTest::newRow("IPv6 and a port")
            << "mqtts://[fd00::5]:65535" << true << "fd00::5" << 65535 << "mqtts://[fd00::5]:65535";
    }
    void mqttUrls()
    {
        QFETCH(QString, text);
        QFETCH(bool, tls);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, written);
        MqttUrl url;
        QCOMPARE(MqttUrls::parse(text, url), QString());
        QCOMPARE(url.tls, tls);
        QCOMPARE(url.host, host);
        QCOMPARE(url.port, port);
        QCOMPARE(url.text(), written);
    }

    // A password sent to these crosses no network.
    void loopbackHosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("localhost") << "localhost" << true;
        QTest::newRow("LOCALHOST") << "LOCALHOST" << true;
        QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
        QTest::newRow("127.1.2.3") << "127.1.2.3" << true;
        QTest::newRow("::1") << "::1" << true;
        QTest::newRow("a name") << "broker.plant" << false;
        QTest::newRow("localhost.plant") << "localhost.plant" << false;
        QTest::newRow("128.0.0.1") << "128.0.0.1" << false;
        QTest::newRow("10.127.0.1") << "10.127.0.1" << false;
        QTest::newRow("IPv6") << "fd00::1" << false;
    }
    void loopbackHosts()
    {
        QFETCH(QString, host);
        QFETCH(bool, loopback);
        QCOMPARE(MqttUrls::isLoopback(host), loopback);
    }

    void addressListsReadBackAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("written");
        QTest::newRow("the whole line") << "1-247" << 247 << "1-247";
        QTest::newRow("items and a range") << "1,5,9-12" << 6 << "1,5,9-12";
        QTest::newRow("order kept") << "12,7,3" << 3 << "12,7,3";
        QTest::newRow("neighbours joined") << "4,5,6,8" << 4 << "4-6,8";
        QTest::newRow("one") << "247" << 1 << "247";
    }
    void addressListsReadBackAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, written);
        QList<int> addresses;
        QCOMPARE(Values::addressList(text, addresses), QString());
        QCOMPARE(addresses.size(), count);
        QCOMPARE(Values::addressListText(addresses), written);
    }

    void readingsAreCheckedInCelsius_data()
    {
        QTest::addColumn<double>("temperature");
        QTest::addColumn<bool>("fahrenheit");
        QTest::addColumn<double>("humidity");
        QTest::addColumn<std::optional<Limits>>("temperatureLimits");
        QTest::addColumn<std::optional<Limits>>("humidityLimits");
        QTest::addColumn<QString>("problem");
        const std::optional<Limits> room = Limits{5, 40};
        const std::optional<Limits> damp = Limits{20, 80};
        const std::optional<Limits> none;
        QTest::newRow("within") << 23.5 << false << 45.0 << room << damp << "";
        QTest::newRow("at the limit") << 40.0 << false << 80.0 << room << damp << "";
        QTest::newRow("too warm") << 45.0 << false << 45.0 << room << damp
                                  << "temperature 45.0 \u00B0C is outside 5 to 40 \u00B0C";
        QTest::newRow("70 \u00B0F is 21.1 \u00B0C") << 70.0 << true << 45.0 << room << none << "";
        QTest::newRow("110 \u00B0F")
            << 110.0 << true << 45.0 << room << none
            << "temperature 110.0 \u00B0F (43.3 \u00B0C) is outside 5 to 40 \u00B0C";
        QTest::newRow("too damp") << 23.5 << false << 85.0 << room << damp
                                  << "humidity 85.0 % is outside 20 to 80 %";
        QTest::newRow("no limits") << 99.0 << false << 100.0 << none << none << "";
        QTest::newRow("no humidity read")
            << 23.5 << false << -1.0 << none << damp << "the reading has no humidity";
        QTest::newRow("too warm and too damp")
            << 45.0 << false << 85.0 << room << damp
            << "temperature 45.0 \u00B0C is outside 5 to 40 \u00B0C; humidity 85.0 % is outside "
               "20 to 80 %";
        QTest::newRow("-20 \u00B0C in a freezer, too cold and too dry")
            << -20.0 << false << 5.0 << std::optional<Limits>(Limits{-18, -10}) << damp
            << "temperature -20.0 \u00B0C is outside -18 to -10 \u00B0C; humidity 5.0 % is "
               "outside 20 to 80 %";
        QTest::newRow("-4 \u00B0F in a freezer")
            << -4.0 << true << 5.0 << std::optional<Limits>(Limits{-25, -18}) << none << "";
        QTest::newRow("no humidity read, too warm")
            << 45.0 << false << -1.0 << room << damp
            << "temperature 45.0 \u00B0C is outside 5 to 40 \u00B0C; the reading has no humidity";
    }
    void readingsAreCheckedInCelsius()
    {
        QFETCH(double, temperature);
        QFETCH(bool, fahrenheit);
        QFETCH(double, humidity);
        QFETCH(std::optional<Limits>, temperatureLimits);
        QFETCH(std::optional<Limits>, humidityLimits);
        QFETCH(QString, problem);
        Reading reading;
        reading.temperature = temperature;
        reading.fahrenheit = fahrenheit;
        if (humidity >= 0)
            reading.humidity = humidity;
        QCOMPARE(limitsProblem(reading, temperatureLimits, humidityLimits), problem);
    }

    // In a folder of its own: files, a folder, symlinks to a file and to a device.
    void portsAreResolvedToDevices_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("paths");   // when resolved
        QTest::addColumn<QStringList>("refused"); // otherwise: what the error names
        const QStringList none;
        QTest::newRow("a file here") << QStringList{"rel"} << QStringList{"./rel"} << none;
        QTest::newRow("a path with a slash")
            << QStringList{"sub/x"} << QStringList{"./sub/x"} << none;
        QTest::newRow("a bare name under /dev")
            << QStringList{"null", "ttyTervinMissing"}
            << QStringList{"/dev/null", "/dev/ttyTervinMissing"} << none;
        QTest::newRow("absolute and relative")
            << QStringList{"/dev/zero", "../up", "./rel", "other"}
            << QStringList{"/dev/zero", "../up", "./rel", "./other"} << none;
        QTest::newRow("the same name")
            << QStringList{"other", "rel", "./rel"} << none << QStringList{"rel", "./rel", "/rel"};
        QTest::newRow("a symlink and its file")
            << QStringList{"link", "rel"} << none << QStringList{"link", "rel", "/rel"};
        QTest::newRow("a device under two names") << QStringList{"null", "nulllink"} << none
                                                  << QStringList{"null", "nulllink", "/dev/null"};
        QTest::newRow("missing twice")
            << QStringList{"ttyTervinMissing", "/dev/ttyTervinMissing"} << none
            << QStringList{"ttyTervinMissing", "/dev/ttyTervinMissing"};
    }
    void portsAreResolvedToDevices()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, paths);
        QFETCH(QStringList, refused);
        QTemporaryDir folder;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        QDir here;
        QVERIFY(QFile("rel").open(QIODevice::WriteOnly) &&
                QFile("other").open(QIODevice::WriteOnly));
        QVERIFY(here.mkdir("sub") && QFile("sub/x").open(QIODevice::WriteOnly));
        QVERIFY(QFile::link("rel", "link") && QFile::link("/dev/null", "nulllink"));
        const ResolvedPorts resolved = resolvePorts(names);
        QDir::setCurrent(before);
        if (refused.isEmpty()) {
            QCOMPARE(resolved.error, QString());
            QCOMPARE(resolved.paths, paths);
        }
        QCOMPARE(resolved.error.isEmpty(), refused.isEmpty());
        for (const QString &named : refused)
            QVERIFY2(resolved.error.contains(named), qPrintable(resolved.error));
    }

    // The --log file against the ports, in a folder of its own: "b1" a symlink to the port's
    // terminal ("PORT"), "OTHER" another terminal. Names in capitals stand for those paths.
    void theLogIsNeverALine_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QStringList>("ports"); // as given
        QTest::addColumn<QString>("problem");   // what the usage error says; empty: none
        const QStringList port{"PORT"};
        const QString isThePort = "is the port";
        QTest::newRow("a new file") << "new.txt" << port << "";
        QTest::newRow("a file") << "capture.txt" << port << "";
        QTest::newRow("/dev/null, which only discards") << "/dev/null" << port << "";
        QTest::newRow("a symlink to /dev/null") << "nulllink" << port << "";
        QTest::newRow("a fifo") << "fifo" << port << "";
        QTest::newRow("the port") << "PORT" << port << isThePort;
        QTest::newRow("the port, through a symlink") << "b1" << port << isThePort;
        QTest::newRow("the port given through a symlink")
            << "PORT" << QStringList{"b1"} << isThePort;
        QTest::newRow("the port, by a relative name") << "./b1" << QStringList{"b1"} << isThePort;
        QTest::newRow("the second port") << "b1" << QStringList{"capture.txt", "b1"} << isThePort;
        QTest::newRow("another terminal") << "OTHER" << port << "is the device OTHER, not a file";
        QTest::newRow("another device")
            << "/dev/zero" << port << "is the device /dev/zero, not a file";
    }
    void theLogIsNeverALine()
    {
        QFETCH(QString, log);
        QFETCH(QStringList, ports);
        QFETCH(QString, problem);
        QList<int> terminals;
        QStringList paths;
        for (int i = 0; i < 2; ++i) {
            const int master = posix_openpt(O_RDWR | O_NOCTTY);
            QVERIFY(master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0);
            terminals << master;
            paths << QString::fromLocal8Bit(ptsname(master));
        }
        const auto named = [&](QString text) {
            return text.replace("PORT", paths[0]).replace("OTHER", paths[1]);
        };
        QTemporaryDir folder;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        QVERIFY(QFile("capture.txt").open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(paths[0], "b1") && QFile::link("/dev/null", "nulllink"));
        QCOMPARE(mkfifo("fifo", 0600), 0);
        for (QString &port : ports)
            port = named(port);
        const QString found = logProblem(named(log), resolvePorts(ports).paths);
        QDir::setCurrent(before);
        for (int master : terminals)
            ::close(master);
        QVERIFY2(problem.isEmpty() ? found.isEmpty() : found.contains(named(problem)),
                 qPrintable(found));
    }

    // --help, the manual page and the completion name every command and every option; --help
    // and the manual every result and exit status; the manual refers only to pages installed.
    void everythingIsDocumented()
    {
        QFile manual(TERVIN_SOURCE_DIR "/cli/tervin-cli.1");
        QFile completion(TERVIN_SOURCE_DIR "/cli/tervin-cli.bash-completion");
        QVERIFY(manual.open(QIODevice::ReadOnly) && completion.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(manual.readAll()).remove("\\");
        const QString completes = QString::fromUtf8(completion.readAll());
        for (const QString &word : commandNames() + optionNames()) {
            QVERIFY2(helpText().contains(word), qPrintable(word));
            QVERIFY2(page.contains(word), qPrintable(word));
            QVERIFY2(completes.contains(word), qPrintable(word));
        }
        for (const QString &result : resultNames()) {
            QVERIFY2(helpText().contains(result), qPrintable(result));
            QVERIFY2(page.contains(result), qPrintable(result));
        }
        QVERIFY(page.contains(".SH EXIT STATUS"));
        for (const QString status : {"0", "1", "2", "3"}) {
            QVERIFY(helpText().contains("\n  " + status + "  "));
            QVERIFY(page.contains(".B " + status + "\n"));
        }
        const QStringList installed{"tervin-test-tools", "tervin-sim"};
        const QRegularExpression reference("^\\.BR? (\\S+) \\((\\d)\\)",
                                           QRegularExpression::MultilineOption);
        for (auto match = reference.globalMatch(page); match.hasNext();) {
            const QString name = match.next().captured(1);
            QVERIFY2(installed.contains(name), qPrintable(name));
        }
        QVERIFY(page.contains(".SH SEE ALSO\n.BR tervin-test-tools (1),\n.BR tervin-sim (1)\n"));
    }
};

QTEST_GUILESS_MAIN(TestCliArguments)
#include "tst_cliarguments.moc"
