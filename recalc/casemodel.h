#pragma once

#include <cstdint>
#include <string>

// The case as it is held in memory while it is edited, calculated and stored. Standard C++ only:
// the command-line tool, the windows and the storage share it.
namespace rivola {

// Whole days since 30 December 1899; 0 means "not set" where a field says so.
using DayNumber = int;

// The code every case and history row carries; with the case number it keys both case tables.
inline constexpr std::int32_t CaseCode = 9999;

// One row of a case's history: a borrowing, a repayment or both on one day.
struct T_RIREKI_REC {
    DayNumber DATE = 0; // transaction date
    std::int32_t SEQNO = 0; // input order; breaks ties between rows of one day
    std::int32_t KARIIRE = 0; // yen borrowed that day
    std::int32_t HENSAI = 0; // yen repaid that day
    std::int64_t RIRITSU = 0; // rate, percent x 10,000 (20 % is 200000)
    // 1 = a new transaction starts at this row (取引の区切り); counts only when the transactions are
    // taken as separate (BUNDAN) and never on the first row
    std::int32_t KUGIRI = 0;

    friend bool operator==(const T_RIREKI_REC&, const T_RIREKI_REC&) = default;
};

// The attributes of a case: names, remarks and calculation conditions, in the units they are
// entered and stored in. Texts are UTF-8.
struct CaseAttributes {
    std::int32_t CODE = CaseCode;
    std::int32_t SEQ = 0; // the case number
    std::string GYOSYA_NAME; // creditor
    std::string NAME; // debtor
    std::string BIKO; // remarks printed on the statement
    DayNumber START_DAY = 0; // calculation start date; 0 = none
    std::int32_t KEISAN_KIND = 0; // day-count method 0..5
    double RIRITSU = 0; // contract rate, percent as entered
    double KABARAI_RIRITSU = 0; // rate of interest on the overpayment, percent
    std::int32_t START_KARI = 0; // balance at the start date, yen
    std::int32_t HIKI_RIRITU = 0; // borrowing that decides the first row's ceiling rate, yen; 0 = none
    bool SYONITI_UMU = true; // the day of a borrowing bears a day's interest
    std::int32_t SEISAN_KIND = 0; // settlement of overpayment interest, 0 or 1
    std::int32_t CHECKBOX = 0; // 1 = rows of one day in input order only
    // 1 = each overpayment bears interest at the statutory rate of the day it arose instead of
    // KABARAI_RIRITSU
    std::int32_t KABARAI_HOUTEI = 0;
    // The claim on a chosen day: 1 = the history is claimed as separate transactions split at the
    // marked rows (分断), 0 = as one continuous transaction (一連)
    std::int32_t BUNDAN = 0;
    DayNumber SEIKYU_DAY = 0; // the day the claim is made on; 0 = none
    DayNumber SITTA_DAY = 0; // the day the claimant knew the claim could be made (知った日); 0 = none
    DayNumber SAIKOKU_DAY = 0; // the day of a demand for payment (催告); 0 = none

    friend bool operator==(const CaseAttributes&, const CaseAttributes&) = default;
};

} // namespace rivola
