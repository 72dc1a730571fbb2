// encoder-cli against the window it stands beside: every line of a random UTF-8 text, typed into the window's
// message field with a random key phrase in its key field and coded there, gives the line encoder-cli writes.

#include "encoder/ui/main_window.h"
#include "tests/support/run_process.h"
#include "tests/support/temporary_folder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string kProgram = ENCODER_CLI;

// Letters of the Alphabet in both cases, Latin letters, digits, punctuation, and characters that Windows-1251
// lacks, one of them beyond the Basic Multilingual Plane.
QString randomLine(std::mt19937 &random, std::size_t longest)
{
    static const QString characters = QStringLiteral(
        "абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ      abcXYZ019,.;!?—«»№\t♔日ß");
    QString line;
    const std::size_t length = random() % (longest + 1);
    for (std::size_t i = 0; i < length; ++i) {
        if (random() % 40 == 0)
            line += QString::fromUcs4(U"\U0001F600", 1);
        else
            line += characters[static_cast<qsizetype>(random() % static_cast<std::size_t>(characters.size()))];
    }
    return line;
}

} // namespace

class CliWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_window = std::make_unique<encoder::MainWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() { m_window.reset(); }

    void linesAreCodedAsTheWindowCodesItsFields_data();
    void linesAreCodedAsTheWindowCodesItsFields();

private:
    QLineEdit *edit(const char *name) const { return m_window->findChild<QLineEdit *>(QLatin1String(name)); }
    QPushButton *button(const char *name) const { return m_window->findChild<QPushButton *>(QLatin1String(name)); }

    std::unique_ptr<encoder::MainWindow> m_window;
};

void CliWindowTest::linesAreCodedAsTheWindowCodesItsFields_data()
{
    QTest::addColumn<bool>("encode");
    QTest::newRow("Encode") << true;
    QTest::newRow("Decode") << false;
}

void CliWindowTest::linesAreCodedAsTheWindowCodesItsFields()
{
    QFETCH(bool, encode);
    testing_support::TemporaryFolder folder;
    QVERIFY(folder.valid());
    std::mt19937 random(encode ? 51 : 52);
    if (!encode)
        QTest::mouseClick(button("Button5"), Qt::LeftButton); // the decoding panel
    for (int round = 0; round < 20; ++round) {
        const QString key = random() % 10 == 0 ? QString() : randomLine(random, 15);
        std::vector<QString> lines(1 + random() % 30);
        std::string text;
        for (QString &line : lines) {
            line = randomLine(random, 80);
            text += line.toStdString() + "\n";
        }
        testing_support::writeBytes(folder / "in.txt", text);
        const testing_support::ProcessResult cli = testing_support::runProcess(
            // Characters outside Windows-1251 become "?" as in the window's fields: --lossy lets them through.
            kProgram, {encode ? "encode" : "decode", "--lossy", "-k", key.toStdString(), folder / "in.txt"});
        QCOMPARE(cli.status, 0);

        QString expected;
        edit(encode ? "loz" : "Edit2")->setText(key);
        for (const QString &line : lines) {
            edit(encode ? "str" : "Edit3")->setText(line);
            QTest::mouseClick(button(encode ? "Button1" : "Button2"), Qt::LeftButton);
            expected += edit(encode ? "Edit1" : "Edit4")->text() + QLatin1Char('\n');
        }
        QCOMPARE(QString::fromStdString(cli.out), expected);
    }
}

QTEST_MAIN(CliWindowTest)
#include "cli_window_test.moc"
