-- Oracle's built-ins as the module's statements expect them, for PostgreSQL. The translator calls
-- these (ora.trunc, ora.to_char, ...) where PostgreSQL has no function of the name or gives it
-- another meaning; installed by server::pg::installOracleCompat, every statement idempotent.
--
-- Conventions: Oracle has no empty text, so every text result that comes out empty is NULL.
-- Numbers are numeric, dates timestamp(0) without time zone. A bind the engine sends without a
-- type (texts and numbers) reaches an overloaded function as text: the text overloads convert it
-- as Oracle's implicit conversion would (ORA-01722 when it is no number).

CREATE SCHEMA IF NOT EXISTS ora;
GRANT USAGE ON SCHEMA ora TO PUBLIC;

-- Oracle's failures, raised with Oracle's text so the module's messages find them.
CREATE OR REPLACE FUNCTION ora.fail(message text, state text DEFAULT 'P0001') RETURNS void
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    RAISE EXCEPTION USING MESSAGE = message, ERRCODE = state;
END $$;

-- The text Oracle gives a value: numbers without trailing zeros nor a zero before the point
-- (0.5 is .5), dates in the stored form.
CREATE OR REPLACE FUNCTION ora.text(numeric) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT CASE WHEN $1 = 0 THEN '0' ELSE regexp_replace(trim_scale($1)::text, '^(-?)0\.', '\1.') END
$$;
CREATE OR REPLACE FUNCTION ora.text(double precision) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.text($1::numeric) $$;
CREATE OR REPLACE FUNCTION ora.text(timestamp without time zone) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT to_char($1, 'YYYY-MM-DD HH24:MI:SS') $$;
CREATE OR REPLACE FUNCTION ora.text(text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT nullif($1, '') $$;

-- a || b || ...: NULL parts count as empty, an empty result is NULL.
CREATE OR REPLACE FUNCTION ora.concat(VARIADIC text[]) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(array_to_string($1, ''), '') $$;

-- SYSDATE: the server's local time when the statement started, to the second.
CREATE OR REPLACE FUNCTION ora.sysdate() RETURNS timestamp(0) without time zone
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT date_trunc('second', statement_timestamp())::timestamp(0) without time zone
$$;

-- USER: the account the session logged in as, upper case as Oracle names it.
CREATE OR REPLACE FUNCTION ora.username() RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT upper(session_user::text) $$;

-- Implicit conversion of text to a number: blanks around it allowed, ORA-01722 otherwise.
CREATE OR REPLACE FUNCTION ora.to_number(text) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    t text := btrim($1, E' \t\r\n');
BEGIN
    IF t = '' THEN
        RETURN NULL;
    END IF;
    IF t !~ '^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$' THEN
        PERFORM ora.fail('ORA-01722: invalid number', '22P02');
    END IF;
    RETURN t::numeric;
END $$;
CREATE OR REPLACE FUNCTION ora.to_number(numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT $1 $$;

-- A divisor: PostgreSQL refuses a zero divisor by itself (ORA-01476 to the session).
CREATE OR REPLACE FUNCTION ora.divisor(numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT $1 $$;
CREATE OR REPLACE FUNCTION ora.divisor(text) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.to_number($1) $$;

-- A date moved by a number of days; a fraction is a part of a day, kept to the second.
CREATE OR REPLACE FUNCTION ora.shift(timestamp without time zone, numeric) RETURNS timestamp(0) without time zone
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT ($1 + round($2 * 86400) * interval '1 second')::timestamp(0) without time zone
$$;

-- a + b and a - b where the translator could not tell numbers from dates: a date plus or minus a
-- number of days is a date, a date minus a date the days between them.
CREATE OR REPLACE FUNCTION ora.add(numeric, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT $1 + $2 $$;
CREATE OR REPLACE FUNCTION ora.add(text, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.to_number($1) + $2 $$;
CREATE OR REPLACE FUNCTION ora.add(numeric, text) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT $1 + ora.to_number($2) $$;
CREATE OR REPLACE FUNCTION ora.add(text, text) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.to_number($1) + ora.to_number($2) $$;
CREATE OR REPLACE FUNCTION ora.add(timestamp without time zone, numeric) RETURNS timestamp(0) without time zone
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.shift($1, $2) $$;
CREATE OR REPLACE FUNCTION ora.add(timestamp without time zone, text) RETURNS timestamp(0) without time zone
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.shift($1, ora.to_number($2)) $$;
CREATE OR REPLACE FUNCTION ora.add(numeric, timestamp without time zone) RETURNS timestamp(0) without time zone
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.shift($2, $1) $$;
CREATE OR REPLACE FUNCTION ora.add(text, timestamp without time zone) RETURNS timestamp(0) without time zone
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.shift($2, ora.to_number($1)) $$;
CREATE OR REPLACE FUNCTION ora.add(timestamp without time zone, timestamp without time zone)
RETURNS timestamp(0) without time zone LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    PERFORM ora.fail('ORA-00975: date + date not allowed');
    RETURN NULL;
END $$;

CREATE OR REPLACE FUNCTION ora.subtract(numeric, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT $1 - $2 $$;
CREATE OR REPLACE FUNCTION ora.subtract(text, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.to_number($1) - $2 $$;
CREATE OR REPLACE FUNCTION ora.subtract(numeric, text) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT $1 - ora.to_number($2) $$;
CREATE OR REPLACE FUNCTION ora.subtract(text, text) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.to_number($1) - ora.to_number($2) $$;
CREATE OR REPLACE FUNCTION ora.subtract(timestamp without time zone, numeric) RETURNS timestamp(0) without time zone
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.shift($1, -$2) $$;
CREATE OR REPLACE FUNCTION ora.subtract(timestamp without time zone, text) RETURNS timestamp(0) without time zone
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.shift($1, -ora.to_number($2)) $$;
CREATE OR REPLACE FUNCTION ora.subtract(timestamp without time zone, timestamp without time zone) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT extract(epoch FROM ($1 - $2)) / 86400 $$;
CREATE OR REPLACE FUNCTION ora.subtract(numeric, timestamp without time zone) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    PERFORM ora.fail('ORA-00932: inconsistent datatypes: expected NUMBER got DATE');
    RETURN NULL;
END $$;
CREATE OR REPLACE FUNCTION ora.subtract(text, timestamp without time zone) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora.subtract(0::numeric, $2) $$;

-- TRUNC and ROUND of a date to a unit (DD by default). Weeks start on Sunday (DAY, DY, D), on
-- Monday (IW), on the weekday of January 1 (WW) or of the month's first day (W), as in Oracle's
-- default territory, which is the one the engine's sessions keep.
CREATE OR REPLACE FUNCTION ora.date_unit(text, text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    f text := upper(btrim($1, E' \t\r\n'));
BEGIN
    IF f IN ('CC', 'SCC') THEN RETURN 'CC';
    ELSIF f IN ('YEAR', 'YYYY', 'YY', 'Y', 'YYY', 'SYYYY', 'SYEAR') THEN RETURN 'YEAR';
    ELSIF f = 'Q' THEN RETURN 'Q';
    ELSIF f IN ('MONTH', 'MON', 'MM', 'RM') THEN RETURN 'MONTH';
    ELSIF f IN ('WW', 'IW', 'W') THEN RETURN f;
    ELSIF f IN ('DAY', 'DY', 'D') THEN RETURN 'DAY';
    ELSIF f IN ('DD', 'DDD', 'J') THEN RETURN 'DD';
    ELSIF f IN ('HH', 'HH12', 'HH24') THEN RETURN 'HH';
    ELSIF f = 'MI' THEN RETURN 'MI';
    END IF;
    PERFORM ora.fail('ORA-01821: date format not recognized: ''' || $1 || ''' (' || $2 || ')');
    RETURN NULL;
END $$;
CREATE OR REPLACE FUNCTION ora.trunc(timestamp without time zone, text) RETURNS timestamp(0) without time zone
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    u text := ora.date_unit($2, 'TRUNC');
    first timestamp;
BEGIN
    CASE u
    WHEN 'CC' THEN
        RETURN make_timestamp((extract(year FROM $1)::integer - 1) / 100 * 100 + 1, 1, 1, 0, 0, 0);
    WHEN 'YEAR' THEN RETURN date_trunc('year', $1);
    WHEN 'Q' THEN RETURN date_trunc('quarter', $1);
    WHEN 'MONTH' THEN RETURN date_trunc('month', $1);
    WHEN 'WW', 'W' THEN
        first := date_trunc(CASE u WHEN 'WW' THEN 'year' ELSE 'month' END, $1);
        RETURN first + (($1::date - first::date) / 7 * 7) * interval '1 day';
    WHEN 'IW' THEN RETURN date_trunc('week', $1);
    WHEN 'DAY' THEN RETURN date_trunc('day', $1) - extract(dow FROM $1)::integer * interval '1 day';
    WHEN 'DD' THEN RETURN date_trunc('day', $1);
    WHEN 'HH' THEN RETURN date_trunc('hour', $1);
    ELSE RETURN date_trunc('minute', $1);
    END CASE;
END $$;
CREATE OR REPLACE FUNCTION ora.trunc(timestamp without time zone) RETURNS timestamp(0) without time zone
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT date_trunc('day', $1) $$;
-- ROUND: the start of the unit or of the next, whichever the date passed the middle towards
-- (July 1 for a year, the 16th of the quarter's second month or of a month, noon, half an hour,
-- half a minute, half a week).
CREATE OR REPLACE FUNCTION ora.round(timestamp without time zone, text) RETURNS timestamp(0) without time zone
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    u text := ora.date_unit($2, 'ROUND');
    s timestamp := ora.trunc($1, $2);
BEGIN
    CASE u
    WHEN 'CC' THEN
        IF extract(year FROM $1) - extract(year FROM s) >= 50 THEN RETURN s + interval '100 years'; END IF;
    WHEN 'YEAR' THEN
        IF extract(month FROM $1) >= 7 THEN RETURN s + interval '1 year'; END IF;
    WHEN 'Q' THEN
        IF extract(month FROM $1) - extract(month FROM s) > 1
           OR (extract(month FROM $1) - extract(month FROM s) = 1 AND extract(day FROM $1) >= 16) THEN
            RETURN s + interval '3 months';
        END IF;
    WHEN 'MONTH' THEN
        IF extract(day FROM $1) >= 16 THEN RETURN s + interval '1 month'; END IF;
    WHEN 'WW', 'IW', 'W', 'DAY' THEN
        IF $1 - s >= interval '3 days 12 hours' THEN RETURN s + interval '7 days'; END IF;
    WHEN 'DD' THEN
        IF extract(hour FROM $1) >= 12 THEN RETURN s + interval '1 day'; END IF;
    WHEN 'HH' THEN
        IF extract(minute FROM $1) >= 30 THEN RETURN s + interval '1 hour'; END IF;
    ELSE
        IF extract(second FROM $1) >= 30 THEN RETURN s + interval '1 minute'; END IF;
    END CASE;
    RETURN s;
END $$;
CREATE OR REPLACE FUNCTION ora.round(timestamp without time zone) RETURNS timestamp(0) without time zone
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.round($1, 'DD') $$;
-- ROUND of a number: half away from zero, to a number of digits (before the point when negative).
CREATE OR REPLACE FUNCTION ora.round(numeric, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT round($1, greatest(least(trunc($2), 400), -400)::integer)
$$;
CREATE OR REPLACE FUNCTION ora.round(numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT round($1) $$;
CREATE OR REPLACE FUNCTION ora.round(double precision, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.round($1::numeric, $2) $$;
CREATE OR REPLACE FUNCTION ora.round(double precision) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT round($1::numeric) $$;
CREATE OR REPLACE FUNCTION ora.round(text) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT round(ora.to_number($1)) $$;
CREATE OR REPLACE FUNCTION ora.round(text, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.round(ora.to_number($1), $2) $$;
CREATE OR REPLACE FUNCTION ora.trunc(numeric, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT trunc($1, greatest(least(trunc($2), 400), -400)::integer)
$$;
CREATE OR REPLACE FUNCTION ora.trunc(numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT trunc($1) $$;
CREATE OR REPLACE FUNCTION ora.trunc(text) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT trunc(ora.to_number($1)) $$;
CREATE OR REPLACE FUNCTION ora.trunc(text, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.trunc(ora.to_number($1), $2) $$;

-- ADD_MONTHS: the last day of a month maps to the last day of the target month, and a day the
-- target month does not have becomes its last day; the time of day stays.
CREATE OR REPLACE FUNCTION ora.add_months(timestamp without time zone, numeric) RETURNS timestamp(0) without time zone
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT CASE
        WHEN $1::date = (date_trunc('month', $1) + interval '1 month' - interval '1 day')::date
        THEN date_trunc('month', $1) + make_interval(months => trunc($2)::integer + 1) - interval '1 day'
             + ($1 - date_trunc('day', $1))
        ELSE $1 + make_interval(months => trunc($2)::integer)
    END
$$;

CREATE OR REPLACE FUNCTION ora.last_day(timestamp without time zone) RETURNS timestamp(0) without time zone
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT date_trunc('month', $1) + interval '1 month' - interval '1 day' + ($1 - date_trunc('day', $1))
$$;

-- Month and day names are English and weeks start on Sunday: Oracle's defaults (AMERICAN,
-- AMERICA), which the engine's sessions keep on both engines.
--
-- An Oracle date picture as PostgreSQL's to_char reads it: the elements both know, FM turning
-- the fill mode over for all that follows (PostgreSQL's FM is for the next element only), names
-- in the case their element is written in, punctuation and "quoted text". Any other element is
-- refused by name.
CREATE OR REPLACE FUNCTION ora.date_picture(text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    p text := $1;
    i integer := 1;
    n integer := length($1);
    fm boolean := false;
    result text := '';
    e text;
    w text;
    close integer;
BEGIN
    WHILE i <= n LOOP
        e := substring(upper(substr(p, i)) FROM
            '^(MONTH|YYYY|HH24|HH12|A\.M\.|P\.M\.|MON|DAY|DDD|FM|YY|MM|DD|DY|HH|MI|SS|AM|PM|WW|IW|Q|D|J)');
        IF e IS NOT NULL THEN
            w := substr(p, i, length(e));
            IF e = 'FM' THEN
                fm := NOT fm;
            ELSE
                IF e IN ('MONTH', 'MON', 'DAY', 'DY', 'AM', 'PM', 'A.M.', 'P.M.') THEN
                    w := CASE WHEN substr(w, 1, 1) <> upper(substr(w, 1, 1)) THEN lower(e)
                              WHEN length(w) > 1 AND substr(w, 2, 1) <> upper(substr(w, 2, 1)) THEN initcap(e)
                              ELSE e END;
                ELSE
                    w := e;
                END IF;
                result := result || CASE WHEN fm THEN 'FM' ELSE '' END || w;
            END IF;
            i := i + length(e);
        ELSIF substr(p, i, 1) IN (' ', '/', '-', ':', '.', ',', ';') THEN
            result := result || substr(p, i, 1);
            i := i + 1;
        ELSIF substr(p, i, 1) = '"' THEN
            close := strpos(substr(p, i + 1), '"');
            IF close = 0 THEN
                PERFORM ora.fail('TO_CHAR: unterminated quoted text in date format ''' || p || '''');
            END IF;
            result := result || substr(p, i, close + 1);
            i := i + close + 1;
        ELSE
            PERFORM ora.fail('ORA-01821: date format not recognized: '
                             || coalesce(substring(substr(p, i) FROM '^[A-Za-z0-9]+'), substr(p, i, 1)));
        END IF;
    END LOOP;
    RETURN result;
END $$;

CREATE OR REPLACE FUNCTION ora.to_char(timestamp without time zone, text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT nullif(to_char($1, ora.date_picture($2)), '') $$;

-- TO_DATE(text, picture), read as the embedded engine reads it: numbers with up to their
-- element's digits, English month and day names (whole or in three letters), a punctuation mark
-- of the picture matching any run of punctuation and blanks, input that ends early leaving the
-- rest of the picture out; year and month default to the current ones, the day to the first,
-- the time to midnight.
CREATE OR REPLACE FUNCTION ora.to_date(text, text) RETURNS timestamp(0) without time zone
LANGUAGE plpgsql STABLE STRICT PARALLEL SAFE AS $$
DECLARE
    p text := $2;
    u text := upper($2);
    s text := upper($1);
    i integer := 1;
    n integer := length($2);
    at integer := 1;
    len integer := length($1);
    today timestamp := ora.sysdate();
    months text[] := ARRAY['JANUARY', 'FEBRUARY', 'MARCH', 'APRIL', 'MAY', 'JUNE', 'JULY', 'AUGUST',
                           'SEPTEMBER', 'OCTOBER', 'NOVEMBER', 'DECEMBER'];
    days text[] := ARRAY['SUNDAY', 'MONDAY', 'TUESDAY', 'WEDNESDAY', 'THURSDAY', 'FRIDAY', 'SATURDAY'];
    e text;
    m text;
    close integer;
    lit text;
    v integer;
    k integer;
    names text[];
    yy integer; mo integer; dd integer; hh integer; mi integer; ss integer; ddd integer; wd integer;
    pm boolean;
    twelve boolean := false;
    d date;
BEGIN
    WHILE i <= n LOOP
        e := substring(substr(u, i) FROM
            '^(MONTH|YYYY|HH24|HH12|A\.M\.|P\.M\.|MON|DAY|DDD|FM|YY|MM|DD|DY|HH|MI|SS|AM|PM|D)');
        IF e IS NULL THEN
            IF substr(p, i, 1) IN (' ', '/', '-', ':', '.', ',', ';') THEN
                at := at + length(substring(substr(s, at) FROM '^[^A-Z0-9]*'));
                i := i + 1;
                CONTINUE;
            ELSIF substr(p, i, 1) = '"' THEN
                close := strpos(substr(p, i + 1), '"');
                IF close = 0 THEN
                    PERFORM ora.fail('ORA-01821: date format not recognized: "');
                END IF;
                lit := upper(substr(p, i + 1, close - 1));
                IF substr(s, at, length(lit)) <> lit THEN
                    PERFORM ora.fail('ORA-01861: literal does not match format string');
                END IF;
                at := at + length(lit);
                i := i + close + 1;
                CONTINUE;
            END IF;
            PERFORM ora.fail('ORA-01821: date format not recognized: '
                             || coalesce(substring(substr(p, i) FROM '^[A-Za-z0-9]+'), substr(p, i, 1)));
        END IF;
        i := i + length(e);
        CONTINUE WHEN e = 'FM';
        at := at + length(substring(substr(s, at) FROM '^ *'));
        EXIT WHEN at > len;
        IF e IN ('YYYY', 'YY', 'MM', 'DDD', 'DD', 'D', 'HH24', 'HH12', 'HH', 'MI', 'SS') THEN
            m := substring(substr(s, at) FROM
                 '^[0-9]{1,' || CASE e WHEN 'YYYY' THEN 4 WHEN 'DDD' THEN 3 WHEN 'D' THEN 1 ELSE 2 END || '}');
            IF m IS NULL THEN
                PERFORM ora.fail('ORA-01858: a non-numeric character was found where a numeric was expected');
            END IF;
            at := at + length(m);
            v := m::integer;
            CASE e
            WHEN 'YYYY' THEN yy := v;
            WHEN 'YY' THEN yy := v + extract(year FROM today)::integer / 100 * 100;
            WHEN 'MM' THEN mo := v;
            WHEN 'DDD' THEN ddd := v;
            WHEN 'DD' THEN dd := v;
            WHEN 'D' THEN wd := v;
            WHEN 'HH24' THEN hh := v;
            WHEN 'MI' THEN mi := v;
            WHEN 'SS' THEN ss := v;
            ELSE hh := v; twelve := true;
            END CASE;
        ELSIF e IN ('MONTH', 'MON', 'DAY', 'DY') THEN
            names := CASE WHEN e IN ('MONTH', 'MON') THEN months ELSE days END;
            v := NULL;
            FOR k IN 1 .. array_length(names, 1) LOOP
                IF substr(s, at, length(names[k])) = names[k] THEN
                    v := k; at := at + length(names[k]); EXIT;
                ELSIF substr(s, at, 3) = left(names[k], 3) THEN
                    v := k; at := at + 3; EXIT;
                END IF;
            END LOOP;
            IF v IS NULL THEN
                PERFORM ora.fail(CASE WHEN e IN ('MONTH', 'MON') THEN 'ORA-01843: not a valid month'
                                      ELSE 'ORA-01846: not a valid day of the week' END);
            END IF;
            IF e IN ('MONTH', 'MON') THEN mo := v; ELSE wd := v; END IF;
        ELSE
            -- AM, PM, A.M., P.M.
            m := substr(s, at, length(e));
            IF m NOT IN ('AM', 'PM', 'A.M.', 'P.M.') OR length(m) <> length(e) THEN
                PERFORM ora.fail('ORA-01855: AM/A.M. or PM/P.M. required');
            END IF;
            pm := left(m, 1) = 'P';
            at := at + length(e);
        END IF;
    END LOOP;
    at := at + length(substring(substr(s, at) FROM '^ *'));
    IF at <= len THEN
        PERFORM ora.fail('ORA-01830: date format picture ends before converting entire input string');
    END IF;
    yy := coalesce(yy, extract(year FROM today)::integer);
    IF yy < 1 OR yy > 9999 THEN
        PERFORM ora.fail('ORA-01841: (full) year must be between -4713 and +9999, and not be 0');
    END IF;
    IF ddd IS NOT NULL THEN
        IF ddd < 1 OR ddd > make_date(yy, 12, 31) - make_date(yy, 1, 1) + 1 THEN
            PERFORM ora.fail('ORA-01848: day of year must be between 1 and 365 (366 for leap year)');
        END IF;
        d := make_date(yy, 1, 1) + (ddd - 1);
        mo := extract(month FROM d)::integer;
        dd := extract(day FROM d)::integer;
    END IF;
    mo := coalesce(mo, extract(month FROM today)::integer);
    dd := coalesce(dd, 1);
    IF mo < 1 OR mo > 12 THEN PERFORM ora.fail('ORA-01843: not a valid month'); END IF;
    IF dd < 1 OR dd > 31 THEN
        PERFORM ora.fail('ORA-01847: day of month must be between 1 and last day of month');
    END IF;
    IF dd > extract(day FROM make_date(yy, mo, 1) + interval '1 month' - interval '1 day') THEN
        PERFORM ora.fail('ORA-01839: date not valid for month specified');
    END IF;
    hh := coalesce(hh, 0);
    IF twelve THEN
        IF hh < 1 OR hh > 12 THEN PERFORM ora.fail('ORA-01849: hour must be between 1 and 12'); END IF;
        hh := hh % 12 + CASE WHEN coalesce(pm, false) THEN 12 ELSE 0 END;
    ELSIF hh > 23 THEN
        PERFORM ora.fail('ORA-01850: hour must be between 0 and 23');
    END IF;
    mi := coalesce(mi, 0);
    IF mi > 59 THEN PERFORM ora.fail('ORA-01851: minutes must be between 0 and 59'); END IF;
    ss := coalesce(ss, 0);
    IF ss > 59 THEN PERFORM ora.fail('ORA-01852: seconds must be between 0 and 59'); END IF;
    IF wd IS NOT NULL AND wd <> extract(dow FROM make_date(yy, mo, dd))::integer + 1 THEN
        PERFORM ora.fail('ORA-01835: day of week conflicts with Julian date');
    END IF;
    RETURN make_timestamp(yy, mo, dd, hh, mi, ss);
END $$;
-- Without a picture: the session's date form, the one TO_CHAR(date) writes.
CREATE OR REPLACE FUNCTION ora.to_date(text) RETURNS timestamp(0) without time zone
LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT ora.to_date($1, 'YYYY-MM-DD HH24:MI:SS') $$;
CREATE OR REPLACE FUNCTION ora.to_date(timestamp without time zone) RETURNS timestamp(0) without time zone
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT $1 $$;
CREATE OR REPLACE FUNCTION ora.to_date(timestamp without time zone, text) RETURNS timestamp(0) without time zone
LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT ora.to_date(ora.text($1), $2) $$;

-- TO_NUMBER(text, picture): digits (9, 0), group separators (G or ,), a decimal point (D or .)
-- and FM, with '.' and ',' as the default territory writes them; the text may hold fewer
-- digits than the picture, never more; a sign may lead.
CREATE OR REPLACE FUNCTION ora.to_number(text, text) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    f text := upper(btrim($2, E' \t\r\n'));
    t text := btrim($1, E' \t\r\n');
    body text;
    whole_digits integer;
    fraction_digits integer;
    m text[];
BEGIN
    body := CASE WHEN f LIKE 'FM%' THEN substr(f, 3) ELSE f END;
    IF body !~ '^[09G,]*([D.][09]*)?$' THEN
        PERFORM ora.fail('ORA-01481: invalid number format model: ''' || $2 || '''');
    END IF;
    whole_digits := length(regexp_replace(split_part(translate(body, 'D', '.'), '.', 1), '[^09]', '', 'g'));
    fraction_digits := length(regexp_replace(split_part(translate(body, 'D', '.'), '.', 2), '[^09]', '', 'g'));
    m := regexp_match(t, '^([+-]?)([0-9][0-9,]*)?(\.([0-9]*))?$');
    IF m IS NULL OR (m[2] IS NULL AND coalesce(m[4], '') = '')
       OR (m[2] LIKE '%,%' AND body !~ '^[^D.]*[G,]')
       OR (m[3] IS NOT NULL AND body !~ '[D.]')
       OR length(replace(coalesce(m[2], ''), ',', '')) > whole_digits
       OR length(coalesce(m[4], '')) > fraction_digits THEN
        PERFORM ora.fail('ORA-01722: invalid number', '22P02');
    END IF;
    RETURN (m[1] || coalesce(replace(m[2], ',', ''), '0') || '.' || coalesce(nullif(m[4], ''), '0'))::numeric;
END $$;
CREATE OR REPLACE FUNCTION ora.to_number(numeric, text) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT $1 $$;

-- TO_CHAR of a number with a picture of 0 and 9 digits, a decimal point (D or .), group separators
-- (G or ,) and an optional FM prefix; the sign takes the position before the first digit and a
-- number too wide for the picture comes out as '#'s.
CREATE OR REPLACE FUNCTION ora.to_char(numeric, text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    f text := upper(btrim($2, E' \t\r\n'));
    body text;
    result text;
BEGIN
    body := CASE WHEN f LIKE 'FM%' THEN substr(f, 3) ELSE f END;
    IF body !~ '^[09G,]*([D.][09]*)?$' OR body !~ '[09]' THEN
        PERFORM ora.fail('TO_CHAR: number format not recognized: ''' || $2 || '''');
    END IF;
    -- The separators as Oracle's default territory writes them, whatever the server's locale.
    result := to_char($1, replace(replace(f, 'G', ','), 'D', '.'));
    -- Too wide for the picture: every position is a '#', the sign's too.
    IF strpos(result, '#') > 0 THEN
        RETURN repeat('#', char_length(result));
    END IF;
    RETURN nullif(result, '');
END $$;
CREATE OR REPLACE FUNCTION ora.to_char(text, text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.to_char(ora.to_number($1), $2) $$;
CREATE OR REPLACE FUNCTION ora.to_char(numeric) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.text($1) $$;
CREATE OR REPLACE FUNCTION ora.to_char(timestamp without time zone) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.text($1) $$;
CREATE OR REPLACE FUNCTION ora.to_char(text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT nullif($1, '') $$;

-- TRIM, LTRIM, RTRIM: blanks or the characters of the set; an empty result is NULL.
CREATE OR REPLACE FUNCTION ora.trim(text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT nullif(btrim($1, ' '), '') $$;
CREATE OR REPLACE FUNCTION ora.trim(text, text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT nullif(btrim($1, $2), '') $$;
CREATE OR REPLACE FUNCTION ora.ltrim(text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT nullif(ltrim($1, ' '), '') $$;
CREATE OR REPLACE FUNCTION ora.ltrim(text, text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT nullif(ltrim($1, $2), '') $$;
CREATE OR REPLACE FUNCTION ora.rtrim(text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT nullif(rtrim($1, ' '), '') $$;
CREATE OR REPLACE FUNCTION ora.rtrim(text, text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT nullif(rtrim($1, $2), '') $$;
CREATE OR REPLACE FUNCTION ora.trim(numeric) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.text($1) $$;

-- SUBSTR: position 0 counts as 1, a negative position counts from the end, a position outside
-- the text or a length below 1 gives NULL.
CREATE OR REPLACE FUNCTION ora.substr(text, numeric, numeric) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT CASE WHEN x.st < 1 OR x.st > x.n OR trunc($3) < 1 THEN NULL
                ELSE nullif(substr($1, x.st::integer, least(trunc($3), x.n - x.st + 1)::integer), '') END
    FROM (SELECT char_length($1)::numeric AS n,
                 CASE WHEN trunc($2) = 0 THEN 1
                      WHEN trunc($2) < 0 THEN char_length($1) + trunc($2) + 1
                      ELSE trunc($2) END AS st) x
$$;
CREATE OR REPLACE FUNCTION ora.substr(text, numeric) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.substr($1, $2, char_length($1)) $$;
CREATE OR REPLACE FUNCTION ora.substr(numeric, numeric, numeric) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.substr(ora.text($1), $2, $3) $$;
CREATE OR REPLACE FUNCTION ora.substr(numeric, numeric) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.substr(ora.text($1), $2) $$;

-- LENGTH in characters (bytes of a blob); NULL for NULL, as Oracle has no empty text.
CREATE OR REPLACE FUNCTION ora.length(text) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT nullif(char_length($1), 0) $$;
CREATE OR REPLACE FUNCTION ora.length(numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT char_length(ora.text($1)) $$;
CREATE OR REPLACE FUNCTION ora.length(bytea) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT octet_length($1) $$;

-- INSTR(text, search [, position [, occurrence]]): the character position of the occurrence-th
-- match from position (backwards from the end when it is negative), 0 when there is none.
CREATE OR REPLACE FUNCTION ora.instr(text, text, numeric, numeric) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    n integer := char_length($1);
    w integer := char_length($2);
    pos numeric := trunc($3);
    occ numeric := trunc($4);
    found integer := 0;
    c integer;
BEGIN
    IF occ < 1 THEN
        PERFORM ora.fail('ORA-01428: argument ''' || ora.text(occ) || ''' is out of range');
    END IF;
    IF pos = 0 THEN
        RETURN 0;
    ELSIF pos > 0 THEN
        c := least(pos, n + 1)::integer;
        WHILE c <= n LOOP
            IF substr($1, c, w) = $2 THEN
                found := found + 1;
                IF found = occ THEN RETURN c; END IF;
            END IF;
            c := c + 1;
        END LOOP;
    ELSE
        c := greatest(n + pos + 1, 0)::integer;
        WHILE c >= 1 LOOP
            IF substr($1, c, w) = $2 THEN
                found := found + 1;
                IF found = occ THEN RETURN c; END IF;
            END IF;
            c := c - 1;
        END LOOP;
    END IF;
    RETURN 0;
END $$;
CREATE OR REPLACE FUNCTION ora.instr(text, text, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.instr($1, $2, $3, 1) $$;
CREATE OR REPLACE FUNCTION ora.instr(text, text) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT strpos($1, $2) $$;

-- LPAD / RPAD(text, length [, pad]): to `length` characters, cut when longer; NULL below 1.
CREATE OR REPLACE FUNCTION ora.lpad(text, numeric, text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT CASE WHEN trunc($2) < 1 THEN NULL ELSE nullif(lpad($1, trunc($2)::integer, $3), '') END
$$;
CREATE OR REPLACE FUNCTION ora.lpad(text, numeric) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.lpad($1, $2, ' ') $$;
CREATE OR REPLACE FUNCTION ora.lpad(numeric, numeric, text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.lpad(ora.text($1), $2, $3) $$;
CREATE OR REPLACE FUNCTION ora.lpad(numeric, numeric) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.lpad(ora.text($1), $2, ' ') $$;
CREATE OR REPLACE FUNCTION ora.rpad(text, numeric, text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT CASE WHEN trunc($2) < 1 THEN NULL ELSE nullif(rpad($1, trunc($2)::integer, $3), '') END
$$;
CREATE OR REPLACE FUNCTION ora.rpad(text, numeric) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.rpad($1, $2, ' ') $$;
CREATE OR REPLACE FUNCTION ora.rpad(numeric, numeric, text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.rpad(ora.text($1), $2, $3) $$;
CREATE OR REPLACE FUNCTION ora.rpad(numeric, numeric) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.rpad(ora.text($1), $2, ' ') $$;

-- GREATEST / LEAST: every value of the first one's kind (a number, a date, a text); NULL when any
-- is NULL (PostgreSQL's own skip NULLs).
CREATE OR REPLACE FUNCTION ora.greatest(VARIADIC numeric[]) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN array_position($1, NULL) IS NULL THEN (SELECT max(x) FROM unnest($1) x) END
$$;
CREATE OR REPLACE FUNCTION ora.greatest(VARIADIC timestamp without time zone[]) RETURNS timestamp without time zone
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN array_position($1, NULL) IS NULL THEN (SELECT max(x) FROM unnest($1) x) END
$$;
CREATE OR REPLACE FUNCTION ora.greatest(VARIADIC text[]) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN array_position($1, NULL) IS NULL THEN (SELECT max(x COLLATE "C") FROM unnest($1) x) END
$$;
CREATE OR REPLACE FUNCTION ora.least(VARIADIC numeric[]) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN array_position($1, NULL) IS NULL THEN (SELECT min(x) FROM unnest($1) x) END
$$;
CREATE OR REPLACE FUNCTION ora.least(VARIADIC timestamp without time zone[]) RETURNS timestamp without time zone
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN array_position($1, NULL) IS NULL THEN (SELECT min(x) FROM unnest($1) x) END
$$;
CREATE OR REPLACE FUNCTION ora.least(VARIADIC text[]) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN array_position($1, NULL) IS NULL THEN (SELECT min(x COLLATE "C") FROM unnest($1) x) END
$$;

-- MOD(m, n): m - n * TRUNC(m / n), m itself when n is 0.
CREATE OR REPLACE FUNCTION ora.mod(numeric, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT CASE WHEN $2 = 0 THEN $1 ELSE mod($1, $2) END $$;
CREATE OR REPLACE FUNCTION ora.mod(text, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.mod(ora.to_number($1), $2) $$;
CREATE OR REPLACE FUNCTION ora.mod(numeric, text) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT ora.mod($1, ora.to_number($2)) $$;

-- MONTHS_BETWEEN(a, b): whole months when the days of the month are the same or both the last;
-- otherwise the rest in 31sts of a month, time of day included.
CREATE OR REPLACE FUNCTION ora.months_between(timestamp without time zone, timestamp without time zone)
RETURNS numeric LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT CASE
        WHEN extract(day FROM $1) = extract(day FROM $2)
          OR ($1::date = (date_trunc('month', $1) + interval '1 month - 1 day')::date
              AND $2::date = (date_trunc('month', $2) + interval '1 month - 1 day')::date)
        THEN (extract(year FROM $1) - extract(year FROM $2)) * 12 + extract(month FROM $1) - extract(month FROM $2)
        ELSE round((extract(year FROM $1) - extract(year FROM $2)) * 12 + extract(month FROM $1)
                   - extract(month FROM $2)
                   + ((extract(day FROM $1) - extract(day FROM $2)) * 86400
                      + extract(epoch FROM ($1 - date_trunc('day', $1)))
                      - extract(epoch FROM ($2 - date_trunc('day', $2)))) / (31 * 86400), 15)
    END
$$;

-- NEXT_DAY(date, day name): the first later date on that day (English names, whole or in three
-- letters), its time kept.
CREATE OR REPLACE FUNCTION ora.next_day(timestamp without time zone, text) RETURNS timestamp(0) without time zone
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    days text[] := ARRAY['SUNDAY', 'MONDAY', 'TUESDAY', 'WEDNESDAY', 'THURSDAY', 'FRIDAY', 'SATURDAY'];
    name text := upper(btrim($2, E' \t\r\n'));
    k integer;
BEGIN
    FOR k IN 1 .. 7 LOOP
        IF name = days[k] OR name = left(days[k], 3) THEN
            RETURN $1 + (((k - 1) - extract(dow FROM $1)::integer + 6) % 7 + 1) * interval '1 day';
        END IF;
    END LOOP;
    PERFORM ora.fail('ORA-01846: not a valid day of the week: ''' || $2 || '''');
    RETURN NULL;
END $$;

-- ORA_PICK(text, bound value): a text compared with a bind whose type only the bound value tells;
-- a number bound makes the text a number (ORA-01722 when it is none), as on Oracle.
CREATE OR REPLACE FUNCTION ora.pick(text, numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora.to_number($1) $$;
CREATE OR REPLACE FUNCTION ora.pick(text, text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 $$;

-- The rows ROWNUM op value lets through (op: <=, < or =), as a LIMIT count.
CREATE OR REPLACE FUNCTION ora.rows(numeric, text) RETURNS bigint
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT greatest(0, least(9e15, coalesce(CASE $2 WHEN '<=' THEN floor($1) WHEN '<' THEN ceil($1) - 1
                                                     ELSE CASE WHEN $1 = 1 THEN 1 ELSE 0 END END, 0)))::bigint
$$;
CREATE OR REPLACE FUNCTION ora.rows(text, text) RETURNS bigint
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora.rows(ora.to_number($1), $2) $$;

-- REPLACE: a NULL search leaves the text as it is, a NULL replacement removes what it finds.
CREATE OR REPLACE FUNCTION ora.replace(text, text, text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN $1 IS NULL THEN NULL
                WHEN $2 IS NULL OR $2 = '' THEN nullif($1, '')
                ELSE nullif(replace($1, $2, coalesce($3, '')), '') END
$$;
CREATE OR REPLACE FUNCTION ora.replace(text, text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT ora.replace($1, $2, NULL) $$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA ora TO PUBLIC;
