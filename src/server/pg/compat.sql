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

-- TRUNC of a date to a unit (DD by default) and of a number to a number of digits.
CREATE OR REPLACE FUNCTION ora.trunc(timestamp without time zone, text) RETURNS timestamp(0) without time zone
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    f text := upper(btrim($2, E' \t\r\n'));
BEGIN
    IF f IN ('YEAR', 'YYYY', 'YY', 'Y', 'YYY', 'SYYYY', 'SYEAR') THEN
        RETURN date_trunc('year', $1);
    ELSIF f IN ('MONTH', 'MON', 'MM', 'RM') THEN
        RETURN date_trunc('month', $1);
    ELSIF f IN ('DD', 'DDD', 'J') THEN
        RETURN date_trunc('day', $1);
    ELSIF f IN ('HH', 'HH12', 'HH24') THEN
        RETURN date_trunc('hour', $1);
    ELSIF f = 'MI' THEN
        RETURN date_trunc('minute', $1);
    END IF;
    PERFORM ora.fail('TRUNC: date format not recognized: ''' || $2 || '''');
    RETURN NULL;
END $$;
CREATE OR REPLACE FUNCTION ora.trunc(timestamp without time zone) RETURNS timestamp(0) without time zone
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT date_trunc('day', $1) $$;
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

-- TO_CHAR of a date with a picture of YYYY, YY, MM, DD, HH24, HH/HH12, MI, SS, punctuation and
-- "quoted text"; any other picture is refused rather than printed in another meaning.
CREATE OR REPLACE FUNCTION ora.to_char(timestamp without time zone, text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
BEGIN
    IF regexp_replace($2, '"[^"]*"', '', 'g') !~* '^(YYYY|HH24|HH12|YY|MM|DD|HH|MI|SS|[ /:.,;-])*$' THEN
        PERFORM ora.fail('TO_CHAR: date format not recognized: ''' || $2 || '''');
    END IF;
    RETURN nullif(to_char($1, $2), '');
END $$;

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

-- INSTR: the character position of the first occurrence, 0 when there is none.
CREATE OR REPLACE FUNCTION ora.instr(text, text) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT strpos($1, $2) $$;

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
