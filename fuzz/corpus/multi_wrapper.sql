SELECT T.*  FROM (
SELECT 0 SEL, A.Nome, A.Codigo_Almoxarifado FROM DUDEV_MAT.v_Almoxarifado A
) T 
/* Clausula WHERE */
/* Clausula ORDER BY */
ORDER BY "NOME"