// orlim-nhicard [--port N] [--name NAME] [--id NATIONAL_ID] [--card NUMBER] [--birth YYYMMDD]
//               [--sex M|F] [--issued YYYMMDD]
// Inserts a health-insurance card (by default 陳美玲's, the demo server's user 4321陳美玲) into
// pcscd's virtual reader driver and keeps it there until SIGTERM or SIGINT. Port 35963 is the
// driver's first reader, the one the client reads. Exit status 1 when the driver does not
// listen or does not take the card.
// While the card is in, the program holds a PC/SC context: a pcscd started with --auto-exit
// (Debian's, started by systemd through its socket) ends a minute after its last client has
// gone, and the driver and the card with it; the context keeps it (and starts such a pcscd
// that waits behind its socket).
#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>

#include <winscard.h>

#include "HealthCard.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  HealthCardHolder holder;
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("A health-insurance card in pcscd's virtual reader."));
  parser.addHelpOption();
  const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("The driver's port."), QStringLiteral("N"),
                                QStringLiteral("35963"));
  const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("Holder's name."), QStringLiteral("NAME"),
                                holder.name);
  const QCommandLineOption id(QStringLiteral("id"), QStringLiteral("National ID number."), QStringLiteral("ID"),
                              holder.nationalId);
  const QCommandLineOption card(QStringLiteral("card"), QStringLiteral("Card number."), QStringLiteral("NUMBER"),
                                holder.cardNumber);
  const QCommandLineOption birth(QStringLiteral("birth"), QStringLiteral("Birth date, year of the Republic."),
                                 QStringLiteral("YYYMMDD"), holder.birth);
  const QCommandLineOption sex(QStringLiteral("sex"), QStringLiteral("M or F."), QStringLiteral("SEX"), holder.sex);
  const QCommandLineOption issued(QStringLiteral("issued"), QStringLiteral("Issue date, year of the Republic."),
                                  QStringLiteral("YYYMMDD"), holder.issued);
  parser.addOptions({port, name, id, card, birth, sex, issued});
  parser.process(app);
  holder = {parser.value(card), parser.value(name), parser.value(id), parser.value(birth), parser.value(sex),
            parser.value(issued)};

  // The card's thread must not take the signals: the main thread waits for them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  // Held until the program ends (pcscd drops it then); without pcscd the driver does not
  // listen either, which insert() reports.
  SCARDCONTEXT context = 0;
  SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context);

  VirtualCard virtualCard(parser.value(port).toInt(), HealthCard(holder));
  if (!virtualCard.insert()) {
    std::fprintf(stderr, "orlim-nhicard: pcscd's virtual reader driver does not listen on port %s\n",
                 qPrintable(parser.value(port)));
    return 1;
  }
  if (!virtualCard.waitUntilServed(5000)) {
    std::fprintf(stderr, "orlim-nhicard: the virtual reader on port %s does not take the card (another card is in it)\n",
                 qPrintable(parser.value(port)));
    return 1;
  }
  std::printf("orlim-nhicard: the health-insurance card of %s (%s) is in the virtual reader on port %s\n",
              qPrintable(holder.name), qPrintable(holder.nationalId), qPrintable(parser.value(port)));
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop, &signal);
  return 0;
}
