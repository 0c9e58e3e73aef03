// tervin-cli's arguments without a device: the parser, the values it reads, the limits a reading
// is checked against, and the texts that list them all. The files and devices they name are in
// tst_clifiles.
#include "mqtturl.h"
#include "options.h"
#include "protocol/values.h"
#include "records.h"

#include <QtTest>

namespace {
// The arguments of a command line as a shell splits it; '' stands for an empty one.
QStringList words(const QString &line)
{
    if (line.trimmed().isEmpty())
        return {};
    QStringList arguments = line.trimmed().split(' ');
    arguments.replaceInStrings(QRegularExpression("^''$"), QString());
    return arguments;
}

std::optional<Limits> limits(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return Limits{text.section(':', 0, 0).toDouble(), text.section(':', 1).toDouble()};
}
} // namespace

class TestCliArguments : public QObject
{
    Q_OBJECT

private slots:
    void malformedArgumentsAreNamed_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        const auto row = [](const QString &line, const QString &named) {
            QTest::newRow(qPrintable(line)) << words(line) << named;
        };
        row("", "no command");
        row("probe p", "probe");
        row("scan --fast p", "--fast");
        row("read --addresses 1-5 p", "option --addresses does not apply to read");
        row("info p --baud", "--baud");
        row("info p --baud 9601", "9601");
        row("info p --baud=", "--baud: '' is not one of the rates");
        row("info p --address=0", "--address: 0 is out of range (1 to 247)");
        row("set-address p 248", "set-address: 248 is out of range (1 to 247)");
        row("set-baud p 14400", "14400");
        row("set-address p", "no new address");
        row("read p --period 99", "--period: 99 is out of range (100 to 86400000 ms)");
        row("read p --period 1e3", "--period: 1e3 is not a number");
        row("read p --period ''", "--period: '' is not a number");
        row("read p --period 99999999999999",
            "--period: 99999999999999 is out of range (100 to 86400000 ms)");
        row("read p --count -1", "--count: -1 is out of range (0 to 2147483647)");
        row("read p --count 1.5", "--count: 1.5 is not a number");
        row("scan p --timeout 0", "--timeout: 0 is out of range (1 to 60000 ms)");
        row("info p --retries=11", "--retries: 11 is out of range (0 to 10)");
        row("read p --block x1000", "x1000");
        row("read p --what pressure", "pressure");
        row("scan p --format xml", "xml");
        row("scan", "no port");
        row("info ''", "info: a port name is empty");
        row("scan p ''", "scan: a port name is empty");
        row("info p /dev/ttyUSB1", "/dev/ttyUSB1");
        row("scan p --verbose=yes", "--verbose");
        row("scan p --no-header=1", "option --no-header takes no value");
        row("scan p --addresses 0", "--addresses: 0 is out of range (1 to 247)");
        row("scan p --addresses 1-248", "--addresses: 248 is out of range (1 to 247)");
        row("scan p --addresses 5-3", "--addresses: 5-3 runs backwards");
        row("scan p --addresses 1,,2", "--addresses: 1,,2 has an empty item");
        row("scan p --addresses x", "--addresses: x is not a number");
        row("read p --address 3,7,1-3", "--address: address 3 is given twice");
        row("info p --address 3,7", "option --address takes one address with info");
        row("scan --baud 9600 p", "option --baud applies to scan only with --addresses");
        row("commission p --baud 19200", "commission: no new address given (--address NEW)");
        const QString commission = "commission p --address 5 ";
        row(commission + "--expect-temperature 40:5", "--expect-temperature: 40:5 runs backwards");
        row(commission + "--expect-temperature 40", "--expect-temperature: 40 is not LO:HI");
        row(commission + "--expect-humidity=5:x", "--expect-humidity: x is not a number");
        row(commission + "--expect-humidity=0:120",
            "--expect-humidity: 120 is out of range (0 to 100 %)");
        row("read p --expect-temperature 5:40",
            "option --expect-temperature does not apply to read");
        const QString read = "read p --mqtt ";
        row(read + "http://broker", "--mqtt: http://broker is not an MQTT URL");
        row(read + "mqtt://", "mqtt:// has no valid host");
        row(read + "mqtt://broker:0", "--mqtt: port 0 is out of range (1 to 65535)");
        row(read + "mqtts://broker:65536", "port 65536 is out of range (1 to 65535)");
        row(read + "mqtt://broker:", "port '' is not a number");
        row(read + "mqtt://broker:x1883", "port x1883 is not a number");
        row(read + "mqtt://rack1:s3cret@broker", "a user name or password does not go in the URL");
        row(read + "mqtt://broker/tervin", "has more than a host and a port");
        row(read + "mqtt://::1:1883", "has no valid host"); // an IPv6 address without brackets
        const QString publishing = read + "mqtt://broker ";
        row(publishing + "--mqtt-prefix rack/+", "--mqtt-prefix: rack/+ holds a wildcard");
        row(publishing + "--mqtt-prefix=#", "# holds a wildcard");
        row(publishing + "--mqtt-prefix /tervin", "/tervin starts with /");
        row(publishing + "--mqtt-prefix ''", "the prefix is empty");
        row(publishing + "--mqtt-queue 0", "--mqtt-queue: 0 is out of range (1 to 10000000)");
        row(publishing + "--mqtt-user=", "--mqtt-user: the value is empty");
        row(publishing + "--mqtt-password-file f", "option --mqtt-password-file needs --mqtt-user");
        row(publishing + "--mqtt-cafile ca.pem", "option --mqtt-cafile applies to mqtts:// only");
        row("read p --no-discovery", "option --no-discovery needs --mqtt");
        row("info p --mqtt mqtt://broker", "option --mqtt does not apply to info");
        row("scan p --quiet", "option --quiet does not apply to scan");
        // check: each setting through the rule the window's fields follow (tst_checksettings
        // has the rules themselves), named by its option.
        const QString check = "check p --addresses 1-8 ";
        const QString typed = check + "--reference-temperature 23.5:0.1 ";
        row("check p --reference 9", "check: no addresses given (--addresses LIST)");
        row(check, "check: no reference given");
        row(typed + "--reference 9",
            "check: --reference and typed reference values do not go together");
        row("check p --addresses 9 --reference 9", "check: no unit to check besides the reference");
        row("check p --addresses 1-8, --reference 9", "--addresses: 1-8, has an empty item");
        row(check + "--reference 248", "--reference: 248 is out of range (1 to 247)");
        row(typed + "--tolerance-temperature -0.2", "--tolerance-temperature: -0.2 is negative");
        row(typed + "--tolerance-humidity two", "--tolerance-humidity: two is not a number");
        row(typed + "--settle 59s", "--settle: 59s is shorter than 1 minute");
        row(typed + "--settle 10m --unstable-after 5m",
            "check: the unstable limit is shorter than the settle time");
        row(typed + "--band-temperature -1", "--band-temperature: -1 is negative");
        row(check + "--reference-humidity 101",
            "--reference-humidity: 101 is out of range (0 to 100 %RH)");
        row(check + "--reference-temperature 23.5:0.1:2",
            "--reference-temperature: 23.5:0.1:2 is not a value with an optional uncertainty");
        row(check + "--reference-temperature 23.5:0.2",
            "check: the reference's uncertainty \u00B10.2 \u00B0C leaves nothing of the tolerance "
            "\u00B10.2 \u00B0C");
        row(typed + "--period 60000", "check: --period 60000 ms would leave too long between a "
                                      "unit's readings; at most 15000 ms");
        row(typed + "--address 3", "option --address does not apply to check");
        row(typed + "/dev/ttyUSB1", "check: unexpected argument /dev/ttyUSB1");
        row(typed + "--report=", "--report: the file name is empty");
        row("read p --settle 10m", "option --settle does not apply to read");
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
        const ParsedCommandLine read =
            parseCommandLine(words("--format json read /dev/ttyUSB0 --block=x100 --what dew "
                                   "--count 0 --period 100 --baud 1200 --address 247 --timeout "
                                   "60000 --log a.txt --verbose --no-header"));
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

        const CliOptions several = parseCommandLine(words("read p --address 3,7,12")).options;
        QCOMPARE(several.addresses, QList<int>({3, 7, 12}));
        QCOMPARE(several.address, 0);
        const CliOptions line =
            parseCommandLine(words("scan p --addresses=1,5,9-12 --baud 9600 --retries 2")).options;
        QCOMPARE(line.addresses, QList<int>({1, 5, 9, 10, 11, 12}));
        QCOMPARE(QList<int>({line.baudRate, line.retries}), QList<int>({9600, 2}));

        const ParsedCommandLine commission =
            parseCommandLine(words("commission p --address 12 --baud=19200 --expect-temperature "
                                   "-5.5:40 --expect-humidity 20:80"));
        QCOMPARE(commission.outcome, ParsedCommandLine::Run);
        const CliOptions &c = commission.options;
        QCOMPARE(QList<int>({c.newAddress, c.newBaudRate, c.address, c.baudRate}),
                 QList<int>({12, 19200, 0, 0})); // the unit is found as scan finds it
        QVERIFY(c.expectTemperature && c.expectHumidity);
        QCOMPARE(QList<double>({c.expectTemperature->low, c.expectTemperature->high,
                                c.expectHumidity->low, c.expectHumidity->high}),
                 QList<double>({-5.5, 40, 20, 80}));
        QCOMPARE(parseCommandLine(words("commission p --address 3")).options.newBaudRate, 0);

        const ParsedCommandLine check = parseCommandLine(
            words("check p --addresses 1-8 --reference 12 --settle 1h30m --unstable-after 5h "
                  "--tolerance-temperature 0.3 --band-humidity 0.8 --period 500 --baud 9600") +
            QStringList{"--report", "lot 42.pdf", "--note", "lot 42"});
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
            parseCommandLine(words("check p --addresses 3 --reference-temperature=-20.5:0.05 "
                                   "--reference-humidity 33"))
                .options.check.reference;
        QVERIFY(!typed.isUnit() && typed.temperature == -20.5 && typed.humidity == 33.0);
        QCOMPARE(QList<double>({typed.temperatureUncertainty, typed.humidityUncertainty}),
                 QList<double>({0.05, 0}));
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
    // brackets, the registered port of the scheme when none is given; and whether a password
    // sent there crosses a network.
    void mqttUrls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("loopback");
        const auto row = [](const char *text, bool tls, const char *host, int port,
                            const char *written, bool loopback) {
            QTest::newRow(text) << text << tls << host << port << written << loopback;
        };
        row("mqtt://broker.plant", false, "broker.plant", 1883, "mqtt://broker.plant:1883", false);
        row("mqtts://broker.plant", true, "broker.plant", 8883, "mqtts://broker.plant:8883", false);
        row("mqtt://10.0.0.5:1884", false, "10.0.0.5", 1884, "mqtt://10.0.0.5:1884", false);
        row("mqtt://[::1]", false, "::1", 1883, "mqtt://[::1]:1883", true);
        row("mqtts://[fd00::5]:65535", true, "fd00::5", 65535, "mqtts://[fd00::5]:65535", false);
        row("mqtt://localhost", false, "localhost", 1883, "mqtt://localhost:1883", true);
        row("mqtt://LOCALHOST:1", false, "LOCALHOST", 1, "mqtt://LOCALHOST:1", true);
        row("mqtt://127.0.0.1", false, "127.0.0.1", 1883, "mqtt://127.0.0.1:1883", true);
        row("mqtt://127.1.2.3", false, "127.1.2.3", 1883, "mqtt://127.1.2.3:1883", true);
        row("mqtt://localhost.plant", false, "localhost.plant", 1883, "mqtt://localhost.plant:1883",
            false);
        row("mqtt://128.0.0.1", false, "128.0.0.1", 1883, "mqtt://128.0.0.1:1883", false);
        row("mqtt://10.127.0.1", false, "10.127.0.1", 1883, "mqtt://10.127.0.1:1883", false);
    }
    void mqttUrls()
    {
        QFETCH(QString, text);
        QFETCH(bool, tls);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, written);
        QFETCH(bool, loopback);
        MqttUrl url;
        QCOMPARE(MqttUrls::parse(text, url), QString());
        QCOMPARE(url.tls, tls);
        QCOMPARE(url.host, host);
        QCOMPARE(url.port, port);
        QCOMPARE(url.text(), written);
        QCOMPARE(MqttUrls::isLoopback(url.host), loopback);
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

    // Limits as LO:HI; empty: none.
    void readingsAreCheckedInCelsius_data()
    {
        QTest::addColumn<double>("temperature");
        QTest::addColumn<bool>("fahrenheit");
        QTest::addColumn<double>("humidity"); // -1: not read
        QTest::addColumn<QString>("temperatureLimits");
        QTest::addColumn<QString>("humidityLimits");
        QTest::addColumn<QString>("problem");
        const auto row = [](const char *name, double temperature, bool fahrenheit, double humidity,
                            const char *temperatureLimits, const char *humidityLimits,
                            const QString &problem) {
            QTest::newRow(name) << temperature << fahrenheit << humidity << temperatureLimits
                                << humidityLimits << problem;
        };
        const QString tooWarm = "temperature 45.0 \u00B0C is outside 5 to 40 \u00B0C";
        row("within", 23.5, false, 45.0, "5:40", "20:80", "");
        row("at the limit", 40.0, false, 80.0, "5:40", "20:80", "");
        row("too warm", 45.0, false, 45.0, "5:40", "20:80", tooWarm);
        row("70 \u00B0F is 21.1 \u00B0C", 70.0, true, 45.0, "5:40", "", "");
        row("110 \u00B0F", 110.0, true, 45.0, "5:40", "",
            "temperature 110.0 \u00B0F (43.3 \u00B0C) is outside 5 to 40 \u00B0C");
        row("too damp", 23.5, false, 85.0, "5:40", "20:80",
            "humidity 85.0 % is outside 20 to 80 %");
        row("no limits", 99.0, false, 100.0, "", "", "");
        row("no humidity read", 23.5, false, -1.0, "", "20:80", "the reading has no humidity");
        row("too warm and too damp", 45.0, false, 85.0, "5:40", "20:80",
            tooWarm + "; humidity 85.0 % is outside 20 to 80 %");
        row("-20 \u00B0C in a freezer, too cold and too dry", -20.0, false, 5.0, "-18:-10", "20:80",
            "temperature -20.0 \u00B0C is outside -18 to -10 \u00B0C; humidity 5.0 % is outside "
            "20 to 80 %");
        row("-4 \u00B0F in a freezer", -4.0, true, 5.0, "-25:-18", "", "");
        row("no humidity read, too warm", 45.0, false, -1.0, "5:40", "20:80",
            tooWarm + "; the reading has no humidity");
    }
    void readingsAreCheckedInCelsius()
    {
        QFETCH(double, temperature);
        QFETCH(bool, fahrenheit);
        QFETCH(double, humidity);
        QFETCH(QString, temperatureLimits);
        QFETCH(QString, humidityLimits);
        QFETCH(QString, problem);
        Reading reading;
        reading.temperature = temperature;
        reading.fahrenheit = fahrenheit;
        if (humidity >= 0)
            reading.humidity = humidity;
        QCOMPARE(limitsProblem(reading, limits(temperatureLimits), limits(humidityLimits)),
                 problem);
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
